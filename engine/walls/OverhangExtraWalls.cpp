/*
 * Finds the parts of an infill area that hang past the layer below, leaves those that can be
 * bridged to the normal fill, and covers the others with overhang-wall passes. A piece is ringed
 * by offsetting its outline inward one spacing at a time, with the side over supported ground cut
 * away so that passes end there. The passes are then ordered from anchored paths to their
 * neighbours and merged where ends meet. Last, the generator method puts them in front of the
 * island's walls and cuts the covered area out of the fill surfaces.
 */
#include "engine/walls/OverhangExtraWalls.hpp"

#include "engine/geometry/BridgeDirection.hpp"
#include "engine/geometry/ConvexHull.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

namespace Plyvex {

namespace {

Lines edges_of(const Polygons& polygons) {
    Lines lines;
    for (const Polygon& p : polygons) {
        const Lines l = p.to_lines();
        lines.insert(lines.end(), l.begin(), l.end());
    }
    return lines;
}

double summed_perimeter(const Polygons& polygons) {
    double l = 0;
    for (const Polygon& p : polygons)
        l += p.perimeter();
    return l;
}

Polygons as_polygons(const ExPolygon& region) {
    Polygons out{region.contour};
    out.insert(out.end(), region.holes.begin(), region.holes.end());
    return out;
}

bool same_outline(const Polygons& a, const Polygons& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].points != b[i].points)
            return false;
    return true;
}

void append_polylines(ExtrusionPaths& paths, Polylines polylines, const Flow& flow, double mm3) {
    append_paths_from_polylines(paths, polylines, ExtrusionRole::OverhangWall, mm3, flow.width(),
                                flow.height());
}

// Anchored paths first (an end on or inside the lower outline), the first
// one started where it is anchored best, then put in printing order.
void tidy_piece(ExtrusionPaths& paths, const LineAabbIndex<Line>& lower_index,
                const Polygons& lower, double s) {
    std::erase_if(paths, [](const ExtrusionPath& p) { return p.polyline.points.empty(); });
    if (paths.empty())
        return;
    Points& first = paths.front().polyline.points;
    // Only a closed first path that crosses the lower outline gets a new start, the point with the
    // smallest signed distance, which lies deepest over support. Otherwise the list is reversed,
    // so the passes appended last come first.
    if (first.size() > 1 && first.front() == first.back() &&
        !clip_intersect_polylines(paths.front().polyline, lower).empty()) {
        size_t best = 0;
        double best_distance = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i + 1 < first.size(); ++i) {
            const double d = lower_index.signed_distance(first[i]);
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        // Rotated as a ring: the closing point moves along.
        first.pop_back();
        std::rotate(first.begin(), first.begin() + ptrdiff_t(best), first.end());
        first.push_back(first.front());
        paths.front().polyline.fitting.clear();
    } else {
        std::reverse(paths.begin(), paths.end());
    }
    const auto anchored =
        std::stable_partition(paths.begin(), paths.end(), [&lower_index](const ExtrusionPath& p) {
            return lower_index.signed_distance(p.first_point()) <= 0 ||
                   lower_index.signed_distance(p.last_point()) <= 0;
        });
    paths = order_extra_walls(paths, size_t(anchored - paths.begin()), s);
}

} // namespace

double overhang_bridging_cost(const Polygons& real_overhang, const Polygons& anchors) {
    const Polygons area = clip_diff(real_overhang, anchors);
    const Polylines floating =
        clip_diff_polylines(polygons_to_closed_polylines(area), offset_polygons(anchors, 100));
    Lines edges;
    for (const Polyline& p : floating) {
        const Lines l = p.to_lines();
        edges.insert(edges.end(), l.begin(), l.end());
    }
    if (edges.empty())
        return 0;
    return bridge_direction_from_floating_edges(edges, area).first;
}

Polylines join_polyline_ends(Polylines polylines, double d) {
    if (polylines.empty())
        return polylines;
    // Squares are compared and the test is strict: with d = 10, ends 6 apart give 36 < 100 and
    // join, while ends exactly 10 apart stay separate.
    const double d2 = d * d;
    std::vector<bool> kept(polylines.size());
    for (size_t i = 0; i < polylines.size(); ++i)
        kept[i] = !polylines[i].points.empty();
    for (size_t i = 0; i < polylines.size(); ++i) {
        if (!kept[i])
            continue;
        Polyline& base = polylines[i];
        for (size_t j = i + 1; j < polylines.size(); ++j) {
            if (!kept[j])
                continue;
            Polyline& other = polylines[j];
            const Point bs = base.points.front(), be = base.points.back();
            const Point os = other.points.front(), oe = other.points.back();
            if (squared_distance(be, os) < d2) {
                base.append_moved(std::move(other));
            } else if (squared_distance(be, oe) < d2) {
                other.reverse_direction();
                base.append_moved(std::move(other));
            } else if (squared_distance(bs, oe) < d2) {
                other.append_moved(std::move(base));
                base = std::move(other);
                base.reverse_direction();
            } else if (squared_distance(bs, os) < d2) {
                // Appending works only at the back, so base is turned to bring its start there and
                // turned again afterwards.
                base.reverse_direction();
                base.append_moved(std::move(other));
                base.reverse_direction();
            } else {
                continue;
            }
            kept[j] = false;
        }
    }
    Polylines out;
    for (size_t i = 0; i < polylines.size(); ++i)
        if (kept[i])
            out.push_back(std::move(polylines[i]));
    return out;
}

bool paths_within_distance(const ExtrusionPath& a, const ExtrusionPath& b, double d) {
    const double d2 = d * d;
    auto near = [d2](const ExtrusionPath& from, const ExtrusionPath& to) {
        const LineAabbIndex<Line> index(from.polyline.to_lines());
        return std::any_of(to.polyline.points.begin(), to.polyline.points.end(),
                           [&](const Point& p) { return !index.lines_within(p, d2).empty(); });
    };
    // Both directions are needed because points are tested against edges: where b ends beside the
    // middle of a long edge of a, the points of a may all be far away, yet the end of b is close.
    return near(b, a) || near(a, b);
}

ExtrusionPaths order_extra_walls(const ExtrusionPaths& paths, size_t anchored_count, double d) {
    const size_t n = paths.size();
    // Edge indexes built once: the dependency test runs over every pair.
    std::vector<LineAabbIndex<Line>> indexes;
    indexes.reserve(n);
    for (const ExtrusionPath& p : paths)
        indexes.emplace_back(p.polyline.to_lines());
    // Called from tidy_piece, d is the spacing between passes, so a reach of 1.5 d finds the next
    // pass but not the one at 2 d.
    const double near2 = (1.5 * d) * (1.5 * d);
    auto close = [&](size_t i, size_t j) {
        auto reach = [&](size_t from, size_t to) {
            for (const Point& p : paths[to].polyline.points)
                if (!indexes[from].lines_within(p, near2).empty())
                    return true;
            return false;
        };
        return reach(j, i) || reach(i, j);
    };
    // depends[i] holds the paths that must be placed before i. At first each path waits for its
    // close neighbours earlier in the list.
    std::vector<std::set<size_t>> depends(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (close(i, j))
                depends[i].insert(j);

    // Dependencies turned to run outward from the anchored paths.
    std::vector<bool> processed(n, false);
    for (size_t i = 0; i < std::min(anchored_count, n); ++i)
        processed[i] = true;
    // A path that touches a processed one is reached from there, and those of its neighbours that
    // are still unprocessed now wait for it instead. Say 0 is anchored and 2 is close to both 0
    // and 1: depends[2] = {0, 1} becomes {0} and depends[1] becomes {2}, so the order is 0, 2, 1.
    // Rounds repeat because such a turn can make an earlier path eligible.
    for (size_t round = 0; round + anchored_count < n; ++round) {
        bool changed = false;
        for (size_t c = anchored_count; c < n; ++c) {
            if (processed[c])
                continue;
            if (std::none_of(depends[c].begin(), depends[c].end(),
                             [&](size_t u) { return processed[u]; }))
                continue;
            for (auto it = depends[c].begin(); it != depends[c].end();) {
                if (!processed[*it]) {
                    depends[*it].insert(c);
                    it = depends[c].erase(it);
                } else {
                    ++it;
                }
            }
            processed[c] = true;
            changed = true;
        }
        // Groups that touch no anchored path are never reached and keep the waiting order of the
        // list.
        if (!changed)
            break;
    }

    ExtrusionPaths placed;
    if (n == 0)
        return placed;
    std::vector<bool> done(n, false);
    Point current = paths[0].first_point();
    // Greedy choice: among the paths that wait for nothing, take the one with an end nearest to
    // where the last path stopped, reversed if that end is its last point. On a tie the lower
    // index wins.
    for (;;) {
        size_t best = n;
        bool best_reversed = false;
        double best_distance = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < n; ++i) {
            if (done[i] || !depends[i].empty())
                continue;
            const double df = squared_distance(paths[i].first_point(), current);
            const double dl = squared_distance(paths[i].last_point(), current);
            if (df < best_distance) {
                best = i, best_reversed = false, best_distance = df;
            }
            if (dl < best_distance) {
                best = i, best_reversed = true, best_distance = dl;
            }
        }
        if (best == n)
            break;
        ExtrusionPath& path = placed.emplace_back(paths[best]);
        if (best_reversed)
            path.reverse();
        done[best] = true;
        for (std::set<size_t>& deps : depends)
            deps.erase(best);
        current = path.last_point();
    }

    ExtrusionPaths joined;
    for (ExtrusionPath& path : placed) {
        // 4 * d * d is the square of 2 d. The points are strung together, so the gap itself
        // becomes an extruded segment.
        if (!joined.empty() &&
            squared_distance(joined.back().last_point(), path.first_point()) < 4 * d * d) {
            Polyline& to = joined.back().polyline;
            to.points.insert(to.points.end(), path.polyline.points.begin(),
                             path.polyline.points.end());
            to.fitting.clear();
        } else {
            joined.push_back(std::move(path));
        }
    }
    // Runs after the joining, so short pieces that found a partner count with their full joined
    // length.
    std::erase_if(joined, [d](const ExtrusionPath& p) { return !(p.length() > 3 * d); });
    return joined;
}

ExtraWalls extra_walls_over_overhangs(const ExPolygons& infill, const Polygons& lower_outline,
                                      int32_t wall_count, const Flow& flow, double mm3_per_mm) {
    ExtraWalls result;
    const double s = int32_t(flow.spacing() / mm_per_unit);
    const double w = int32_t(flow.width() / mm_per_unit);
    // One spacing for each wall and one more, capped: s = 400000 gives 1600000 for 3 walls, while
    // 8 walls would need 3600000 and get 3000000.
    const double anchor = std::min(3000000.0, s * (wall_count + 1));
    BoundingBox box = extents_of_expolygons(infill);
    box.inflate(100);
    const Polygons lower = crop_polygons_to_box(lower_outline, box);
    const Polygons overhangs = clip_diff(infill, lower);
    if (overhangs.empty())
        return result;
    const LineAabbIndex<Line> lower_index(edges_of(lower));
    const Polygons anchors = clip_intersect(infill, lower);
    // Supported ground farther from the overhang than this depth. Taking it out of the infill
    // leaves the overhang plus a supported rim, on which the passes get their hold.
    const Polygons inset_anchors = clip_diff(
        anchors, offset_polygons(overhangs, float(0.1 * w + anchor), JoinType::Square, 0));
    const Polygons inset_overhang_area = clip_diff(infill, inset_anchors);

    Polygons left_unfilled;
    for (const ExPolygon& piece :
         clip_union_expolygons(inset_overhang_area, ops::FillRule::NonZero)) {
        const Polygons to_cover = as_polygons(piece);
        const Polygons expanded = offset_polygons(to_cover, float(1.1 * s));
        const Polygons shrunk = offset_polygons(to_cover, float(-0.1 * s));
        const Polygons real_overhang = clip_intersect(to_cover, overhangs);
        if (real_overhang.empty()) {
            left_unfilled.insert(left_unfilled.end(), to_cover.begin(), to_cover.end());
            continue;
        }
        ExtrusionPaths& paths = result.path_lists.emplace_back();
        const Polygons anchoring = clip_intersect(expanded, inset_anchors);
        // On a free edge the outline goes out 0.1 s and in 0.6 s, ending half a spacing inside,
        // where the first line's centre belongs. On an anchored edge the strip reaches 1.1 s out,
        // so the outline ends about 0.5 s outside the piece and the clip with shrunk cuts that
        // part away.
        Polygons wall_outline = offset_polygons(
            clip_union(offset_polygons(to_cover, float(0.1 * s)), anchoring), float(-0.6 * s));
        const Polygon hull = convex_hull_of_polygons(anchoring);
        const double unbridgeable = polygons_signed_area(clip_diff(real_overhang, Polygons{hull}));
        const double cost = overhang_bridging_cost(real_overhang, anchors);
        // Left to the fill only when both hold: under a fifth of the overhang lies outside the
        // hull of its anchors, and the bridging cost is under a fifth of its perimeter. The list
        // created above stays in the result, empty.
        if (unbridgeable < 0.2 * polygons_signed_area(real_overhang) &&
            cost < 0.2 * summed_perimeter(real_overhang)) {
            left_unfilled.insert(left_unfilled.end(), to_cover.begin(), to_cover.end());
            continue;
        }
        for (int32_t remaining = 2;;) {
            const Polygons previous = wall_outline;
            const Polylines pass =
                clip_intersect_polylines(polygons_to_closed_polylines(wall_outline), shrunk);
            // Joining the anchoring strip back on before each offset keeps the anchored side from
            // creeping inward with the free side, so later passes reach the support too.
            wall_outline = clip_intersect(
                offset_polygons(clip_union(wall_outline, anchoring), float(-s)), expanded);
            if (wall_outline.empty()) {
                const Polygons narrow =
                    clip_intersect(offset_polygons(previous, float(-0.3 * s)), expanded);
                // The outline has run out of room. If a band is left after going in 0.3 s, the
                // current pass is printed and the band is filled along its centre lines; otherwise
                // the pass is dropped and centre lines of the outline grown by half a spacing
                // stand in for it.
                if (!narrow.empty())
                    append_polylines(paths, join_polyline_ends(pass, s), flow, mm3_per_mm);
                const ExPolygons gap = narrow.empty()
                                           ? offset_to_expolygons(previous, float(0.5 * s))
                                           : clip_union_expolygons(narrow, ops::FillRule::NonZero);
                Polylines centres;
                for (const ExPolygon& g : gap)
                    g.centerlines(0.75 * w, 3.0 * s, centres);
                if (!centres.empty())
                    append_polylines(
                        paths, join_polyline_ends(clip_intersect_polylines(centres, shrunk), s),
                        flow, mm3_per_mm);
                break;
            }
            append_polylines(paths, join_polyline_ends(pass, s), flow, mm3_per_mm);
            // Each round whose next outline misses the real overhang takes one off: 1, 0, then -1
            // at the third, which ends the loop.
            if (clip_intersect(wall_outline, real_overhang).empty())
                --remaining;
            if (same_outline(wall_outline, previous) || remaining < 0)
                break;
        }
        // When the count has run out, the outline is the centre line of a pass not laid, so
        // growing it by half a spacing gives back the area still open for fill. After an empty
        // outline only the anchoring strip is left over.
        wall_outline = clip_union(offset_polygons(wall_outline, float(0.5 * s)), anchoring);
        left_unfilled.insert(left_unfilled.end(), wall_outline.begin(), wall_outline.end());
        tidy_piece(paths, lower_index, lower, s);
    }
    result.covered = clip_diff(inset_overhang_area, clip_union(left_unfilled));
    return result;
}

void PerimeterGenerator::add_overhang_extra_walls(const ExPolygons& infill_area) {
    const PrintRegionConfig& config = *region_config;
    if (spiral_layer || lower_layer_islands == nullptr || !config.detect_overhang_wall.value ||
        !config.extra_perimeters_on_overhangs.value || config.wall_loops.value <= 0 ||
        layer_id <= object_config->raft_layers.value)
        return;
    // lower_islands_grown and overhang_mm3_per_mm are set by prepare(), which has to run first.
    ExtraWalls extra =
        extra_walls_over_overhangs(infill_area, lower_islands_grown, config.wall_loops.value,
                                   overhang_wall_flow, overhang_mm3_per_mm);
    if (extra.path_lists.empty())
        return;

    // The extra walls print first, in front of the island's own walls; an
    // island without walls of its own gets a collection of them alone.
    auto island = std::make_unique<ExtrusionEntityCollection>();
    ExtrusionEntitiesPtr& entities = wall_entities->entities;
    if (!entities.empty()) {
        ExtrusionEntity* last = entities.back();
        if (auto* collection = dynamic_cast<ExtrusionEntityCollection*>(last)) {
            island->no_sort = collection->no_sort;
            // The swap takes the children over before the delete, which then meets an empty
            // collection. no_sort goes along so that the walls keep their ordering rule.
            island->entities.swap(collection->entities);
            delete collection;
        } else {
            island->entities.push_back(last);
        }
        entities.pop_back();
    }
    ExtrusionEntitiesPtr front;
    for (ExtrusionPaths& list : extra.path_lists)
        for (ExtrusionPath& path : list)
            front.push_back(new ExtrusionPath(std::move(path)));
    island->entities.insert(island->entities.begin(), front.begin(), front.end());
    entities.push_back(island.release());

    // The list is moved out first because the cut pieces are appended to the very list being
    // rebuilt, each together with the surface it came from.
    Surfaces old = std::move(fill_surfaces->surfaces);
    fill_surfaces->surfaces.clear();
    for (const Surface& surface : old)
        fill_surfaces->append_expolygons(clip_diff_expolygons(surface.expolygon, extra.covered),
                                         surface);
}

} // namespace Plyvex

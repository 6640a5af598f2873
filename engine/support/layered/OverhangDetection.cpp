// Overhang detection of the classic support generator.

#include "engine/support/layered/OverhangDetection.hpp"

#include "engine/config/static/PrintConfig.hpp"
#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/geometry/ExPolygonOutlines.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/LayerPassLoop.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/support/layered/BridgeSubtraction.hpp"
#include "engine/support/layered/ShrinkWitness.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

// Islands this narrow on layer 0 start as sharp tails; tails stop growing past 16 mm.
constexpr double sharp_tail_max_width = 6000000.;
constexpr double sharp_tail_max_area = 3.6e13;
constexpr double sharp_tail_max_height = 16.;
constexpr double cantilever_min_reach = 3000000.;
// A cantilever rests on the layer below grown by this much.
constexpr float cantilever_rest_grow = 500000.f;
// Below the true distance, a bound for where the grown outline can lie: its
// offset edges and joins keep at least the growth from the rings, less rounding.
constexpr double grown_outline_margin = 1000.;

float outer_wall_width_units(const RegionLayer& region) {
    return float(int64_t(double(region.flow(FlowRole::OuterWall).width()) / 1e-6));
}

Polygons region_slice_polygons(const RegionLayer& region) {
    Polygons out;
    for (const Surface& surface : region.slices.surfaces) {
        const Polygons outline = expolygon_to_polygons(surface.expolygon);
        out.insert(out.end(), outline.begin(), outline.end());
    }
    return out;
}

// Per island of the region, whether its box meets one of `boxes`.
std::vector<bool> islands_meeting_boxes(const RegionLayer& region,
                                        const std::vector<BoundingBox>& boxes) {
    std::vector<bool> out;
    out.reserve(region.slices.surfaces.size());
    for (const Surface& surface : region.slices.surfaces) {
        const BoundingBox box(surface.expolygon.contour.points);
        out.push_back(std::any_of(boxes.begin(), boxes.end(),
                                  [&](const BoundingBox& b) { return boxes_overlap(b, box); }));
    }
    return out;
}

void record_sharp_tail(Layer& layer, const ExPolygon& island, double height) {
    layer.sharp_tails.push_back(island);
    layer.sharp_tail_heights.push_back(height);
}

bool box_is_narrow(const BoundingBox& box) {
    return double(box.max.x - box.min.x) <= sharp_tail_max_width ||
           double(box.max.y - box.min.y) <= sharp_tail_max_width;
}

bool box_holds(const BoundingBox& outer, const BoundingBox& inner) {
    return outer.min.x <= inner.min.x && inner.max.x <= outer.max.x && outer.min.y <= inner.min.y &&
           inner.max.y <= outer.max.y;
}

// Whether shrinking `outlines` by `depth` with miter joins of limit 3 leaves
// something: a witness point decides most cases, the shrink itself the rest.
bool shrink_leaves_area(const Polygons& outlines, float depth) {
    return shrink_surely_leaves_area(outlines, depth) || !offset_polygons(outlines, -depth).empty();
}

// The part resting under an overhang lies within its box, so the overhang
// reaches no farther than the box's diagonal: a small one is no cantilever.
bool may_reach_as_cantilever(const ExPolygon& overhang) {
    if (overhang.contour.points.empty())
        return false;
    const BoundingBox box(overhang.contour.points);
    const double dx = double(box.max.x - box.min.x);
    const double dy = double(box.max.y - box.min.y);
    return dx * dx + dy * dy > cantilever_min_reach * cantilever_min_reach;
}

// The rings of some regions with the box of each and its role: +1 for a
// contour, -1 for a hole, whichever way it runs.
struct RingSet {
    std::vector<const Polygon*> rings;
    std::vector<BoundingBox> boxes;
    std::vector<int> signs;

    explicit RingSet(const ExPolygons& regions) {
        for (const ExPolygon& region : regions) {
            add(region.contour, 1);
            for (const Polygon& hole : region.holes)
                add(hole, -1);
        }
    }

    void add(const Polygon& ring, int sign) {
        rings.push_back(&ring);
        boxes.emplace_back(ring.points);
        signs.push_back(sign);
    }

    // Whether the closed disk of `radius` around `p` lies inside the outlines
    // grown by `grow`, clear of the grown outline: every point of the disk
    // then lies within `grow`, less the margin, of the inside. Reading the
    // rings themselves spares growing them.
    bool grown_holds_disk(const Point& p, double radius, double grow) const {
        const double slack = grow - grown_outline_margin;
        // Edges farther off than this cannot decide.
        const double reach = radius + grow;
        double nearest = reach;
        double nearest_sq = reach * reach;
        const BoundingBox at(p, p);
        int winding = 0;
        for (size_t r = 0; r < rings.size(); ++r) {
            BoundingBox near = boxes[r];
            near.inflate(reach);
            if (!boxes_overlap(near, at))
                continue;
            const Points& points = rings[r]->points;
            for (size_t k = 0, n = points.size(); k < n; ++k) {
                const Point& a = points[k];
                const Point& b = points[(k + 1) % n];
                // Edges whose box keeps farther off than the nearest so far need no distance.
                if (double(std::min(a.x, b.x)) - double(p.x) > nearest ||
                    double(p.x) - double(std::max(a.x, b.x)) > nearest ||
                    double(std::min(a.y, b.y)) - double(p.y) > nearest ||
                    double(p.y) - double(std::max(a.y, b.y)) > nearest)
                    continue;
                const double d = point_segment_sq_distance(p, a, b);
                if (d < nearest_sq) {
                    nearest_sq = d;
                    nearest = std::sqrt(d);
                }
            }
            if (boxes_overlap(boxes[r], at) && rings[r]->contains_point(p, false))
                winding += signs[r];
        }
        return winding > 0 ? radius - nearest <= slack : nearest + radius <= slack;
    }
};

// Whether the overhang surely reaches no farther than a cantilever must,
// without clipping it. A corner of the overhang whose disk reaching past both
// neighbours lies inside the grown lower layer keeps its two edges, so it is
// a vertex of the resting part: the reach to the nearest such corner bounds
// the reach to the nearest resting vertex from above. False leaves the
// question to the clip.
bool reach_surely_short(const ExPolygon& overhang, const RingSet& lower,
                        const Points& lower_vertices) {
    struct Corner {
        Point point;
        double reach;  // the farther neighbour's distance
        int8_t inside; // -1 untested, 0 no, 1 yes
        bool on_lower; // a vertex of the lower layer: tried first, it is likely inside
    };
    std::vector<Corner> corners;
    size_t points = overhang.contour.points.size();
    for (const Polygon& hole : overhang.holes)
        points += hole.points.size();
    corners.reserve(points);
    const auto add_ring = [&](const Points& ring) {
        const size_t n = ring.size();
        for (size_t k = 0; k < n && n >= 3; ++k) {
            const Point& a = ring[(k + n - 1) % n];
            const Point& v = ring[k];
            const Point& b = ring[(k + 1) % n];
            if (a == v || v == b ||
                (int64_t(v.x) - a.x) * (int64_t(b.y) - v.y) ==
                    (int64_t(v.y) - a.y) * (int64_t(b.x) - v.x))
                continue;
            corners.push_back({v,
                               std::sqrt(std::max(squared_distance(v, a), squared_distance(v, b))),
                               -1, false});
        }
    };
    add_ring(overhang.contour.points);
    for (const Polygon& hole : overhang.holes)
        add_ring(hole.points);
    std::sort(corners.begin(), corners.end(),
              [](const Corner& a, const Corner& b) { return a.point < b.point; });
    // Both lists sorted: one merged walk marks the corners on the lower layer.
    if (!corners.empty()) {
        auto lower =
            std::lower_bound(lower_vertices.begin(), lower_vertices.end(), corners.front().point);
        for (Corner& c : corners) {
            while (lower != lower_vertices.end() && *lower < c.point)
                ++lower;
            if (lower == lower_vertices.end())
                break;
            c.on_lower = *lower == c.point;
        }
    }
    const double reach_sq = cantilever_min_reach * cantilever_min_reach;
    // Each test scans the corners near a point once more: past a few, the clip is cheaper.
    int tests_left = 64;
    std::vector<Point> resting;
    for (const Point& p : overhang.contour.points) {
        const auto near = [&](const Point& v) { return squared_distance(p, v) <= reach_sq; };
        // The latest found is the likeliest near the next contour point.
        if (std::any_of(resting.rbegin(), resting.rend(), near))
            continue;
        const auto first =
            std::lower_bound(corners.begin(), corners.end(), double(p.x) - cantilever_min_reach,
                             [](const Corner& c, double x) { return double(c.point.x) < x; });
        // The nearest untested or resting corner first, those on the lower layer before others.
        bool found = false;
        for (const bool on_lower : {true, false}) {
            while (!found) {
                Corner* best = nullptr;
                double best_sq = reach_sq;
                for (auto it = first; it != corners.end() &&
                                      double(it->point.x) <= double(p.x) + cantilever_min_reach;
                     ++it) {
                    if (it->on_lower != on_lower || it->inside == 0)
                        continue;
                    const double d = squared_distance(p, it->point);
                    if (d <= best_sq) {
                        best_sq = d;
                        best = &*it;
                    }
                }
                if (best == nullptr)
                    break;
                if (best->inside < 0 && tests_left-- == 0)
                    return false;
                if (best->inside < 0)
                    best->inside = int8_t(
                        lower.grown_holds_disk(best->point, best->reach, cantilever_rest_grow));
                if (best->inside == 1) {
                    resting.push_back(best->point);
                    found = true;
                }
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// The part of each overhang resting on the grown lower layer. Overhangs whose
// boxes meet no other overhang's box are clipped together: a piece of the
// result then lies in exactly one of their boxes, and the edges near each
// overhang are the ones its own clip would see, so each gets the same pieces
// in one pass instead of one clip per overhang.
std::vector<Polygons> resting_parts(const std::vector<const ExPolygon*>& overhangs,
                                    const Polygons& grown_lower) {
    const size_t n = overhangs.size();
    std::vector<BoundingBox> boxes;
    boxes.reserve(n);
    for (const ExPolygon* q : overhangs)
        boxes.emplace_back(q->contour.points);
    std::vector<size_t> by_x(n);
    for (size_t i = 0; i < n; ++i)
        by_x[i] = i;
    std::stable_sort(by_x.begin(), by_x.end(),
                     [&](size_t a, size_t b) { return boxes[a].min.x < boxes[b].min.x; });
    std::vector<bool> shared(n, false);
    for (size_t k = 0; k < n; ++k)
        for (size_t m = k + 1; m < n && boxes[by_x[m]].min.x <= boxes[by_x[k]].max.x; ++m)
            if (boxes_overlap(boxes[by_x[k]], boxes[by_x[m]]))
                shared[by_x[k]] = shared[by_x[m]] = true;

    std::vector<Polygons> out(n);
    Polygons alone;
    for (size_t i = 0; i < n; ++i) {
        const Polygons outline = expolygon_to_polygons(*overhangs[i]);
        if (shared[i])
            out[i] = clip_intersect_cropped(outline, grown_lower);
        else
            alone.insert(alone.end(), outline.begin(), outline.end());
    }
    if (alone.empty())
        return out;
    for (Polygon& piece : clip_intersect_cropped(alone, grown_lower)) {
        const BoundingBox box(piece.points);
        // Boxes starting right of the piece cannot hold it.
        auto it = std::upper_bound(by_x.begin(), by_x.end(), box.min.x,
                                   [&](int32_t x, size_t i) { return x < boxes[i].min.x; });
        while (it != by_x.begin()) {
            const size_t i = *--it;
            if (!shared[i] && box_holds(boxes[i], box)) {
                out[i].push_back(std::move(piece));
                break;
            }
        }
    }
    return out;
}

} // namespace

// The vertices are sorted by x, so each search stops once the x distance
// alone exceeds the best found.
double overhang_reach(const ExPolygon& q, const Polygons& resting) {
    Points vertices;
    for (const Polygon& polygon : resting)
        vertices.insert(vertices.end(), polygon.points.begin(), polygon.points.end());
    if (vertices.empty())
        return 0;
    std::sort(vertices.begin(), vertices.end());
    double reach = 0;
    for (const Point& p : q.contour.points) {
        double nearest = std::numeric_limits<double>::infinity();
        const auto start = std::lower_bound(vertices.begin(), vertices.end(), Point(p.x, p.y));
        for (auto it = start; it != vertices.end(); ++it) {
            const double dx = double(it->x) - double(p.x);
            if (dx * dx >= nearest)
                break;
            nearest = std::min(nearest, squared_distance(p, *it));
        }
        for (auto it = start; it != vertices.begin();) {
            --it;
            const double dx = double(p.x) - double(it->x);
            if (dx * dx >= nearest)
                break;
            nearest = std::min(nearest, squared_distance(p, *it));
        }
        reach = std::max(reach, nearest);
    }
    return std::sqrt(reach);
}

ExPolygons detect_layer_overhangs(Layer& layer, size_t index, const Polygons& lower_polygons,
                                  const PrintConfig& print_config,
                                  const PrintObjectConfig& object_config,
                                  const SupportMasks& masks) {
    const int32_t t = object_config.support_threshold_angle.value;
    const double threshold = double(std::min(t >= 1 ? t + 1 : 0, 89)) * std::numbers::pi / 180.;
    const double expansion = object_config.support_expansion.value / 1e-6;
    const bool buildplate_only = masks.has_buildplate_covered();

    Polygons overhang_polygons;
    const Layer* lower = layer.lower_layer;
    if (index == 0) {
        overhang_polygons = expolygons_to_polygons(layer.sliced_polygons);
        for (const ExPolygon& island : layer.sliced_polygons)
            if (box_is_narrow(BoundingBox(island.contour.points)))
                record_sharp_tail(layer, island, layer.height);
    } else if (!layer.layer_regions.empty() && lower != nullptr) {
        const float w0 = outer_wall_width_units(*layer.layer_regions.front());
        // Only islands small enough to start a sharp tail read the wide lower
        // islands: most layers have none, so they are found on first use.
        ExPolygons wide_lower;
        bool wide_lower_found = false;
        const auto find_wide_lower = [&]() -> const ExPolygons& {
            if (!wide_lower_found) {
                for (const ExPolygon& island : lower->sliced_polygons)
                    if (!offset_polygons(island, -0.5f * w0).empty())
                        wide_lower.push_back(island);
                wide_lower_found = true;
            }
            return wide_lower;
        };
        Polygons lower_grown;
        std::vector<BoundingBox> lower_grown_boxes;
        float lower_grown_distance = 0;
        for (const RegionLayer* region : layer.layer_regions) {
            const float w = outer_wall_width_units(*region);
            float d = 0.5f * w;
            if (int32_t(index) < object_config.enforce_support_layers.value)
                d = 0;
            else if (threshold > 0)
                d = float(lower->height / std::tan(threshold) / 1e-6);
            const Polygons region_polygons = region_slice_polygons(*region);
            Polygons overhang;
            if (d == 0) {
                overhang = clip_diff(region_polygons, lower_polygons);
                if (buildplate_only)
                    overhang = clip_diff(overhang, (*masks.buildplate_covered)[index]);
            } else if (object_config.support_type.value != stNormalAuto) {
                continue;
            } else {
                // Regions of one wall width grow the lower layer by the same
                // distance: it is grown once per distance, not per region.
                if (lower_grown_distance != d) {
                    lower_grown = offset_polygons(lower_polygons, d, JoinType::Square, 0.);
                    lower_grown_boxes.clear();
                    for (const Polygon& polygon : lower_grown)
                        lower_grown_boxes.emplace_back(polygon.points);
                    lower_grown_distance = d;
                }
                // Islands whose boxes meet nothing grown below hang whole and
                // skip the difference.
                const std::vector<bool> meets = islands_meeting_boxes(*region, lower_grown_boxes);
                const bool any_meets = std::find(meets.begin(), meets.end(), true) != meets.end();
                if (std::find(meets.begin(), meets.end(), false) == meets.end()) {
                    overhang = clip_diff(region_polygons, lower_grown);
                } else if (any_meets) {
                    Polygons meeting;
                    Polygons apart;
                    for (size_t k = 0; k < meets.size(); ++k) {
                        const Polygons outline =
                            expolygon_to_polygons(region->slices.surfaces[k].expolygon);
                        Polygons& into = meets[k] ? meeting : apart;
                        into.insert(into.end(), outline.begin(), outline.end());
                    }
                    overhang = clip_diff(meeting, lower_grown);
                    overhang.insert(overhang.end(), apart.begin(), apart.end());
                } else {
                    overhang = region_polygons;
                }
                const bool on_plate =
                    buildplate_only && !(*masks.buildplate_covered)[index].empty();
                if (on_plate)
                    overhang = clip_diff(overhang, (*masks.buildplate_covered)[index]);
                // With nothing below, the overhang grown within the region and
                // less the layer below is the region itself.
                if (!overhang.empty() && (any_meets || on_plate))
                    overhang =
                        clip_diff(clip_intersect(offset_polygons(overhang, d, JoinType::Square, 0.),
                                                 region_polygons),
                                  lower_polygons);
                if (!overhang.empty() && expansion != 0)
                    overhang = offset_polygons(overhang, float(expansion), JoinType::Square, 0.);
                for (const ExPolygon& raw : region->raw_slices) {
                    // The area first: it rules out most islands without an offset.
                    if (!(raw.net_area() < sharp_tail_max_area))
                        continue;
                    if (offset_polygons(raw, -0.5f * w).empty())
                        continue;
                    if (expolygon_sets_overlap(offset_to_expolygons(raw, 0.5f * w),
                                               find_wide_lower()))
                        continue;
                    if (offset_polygons(raw, -0.1f * w).empty())
                        continue;
                    const Polygons floating = offset_polygons(clip_diff_expolygons(raw, wide_lower),
                                                              0.05f * w, JoinType::Miter, 3.);
                    record_sharp_tail(layer, raw, layer.height);
                    overhang.insert(overhang.end(), floating.begin(), floating.end());
                }
            }
            if (overhang.empty())
                continue;
            if (!masks.blocker_masks.empty() && !masks.blocker_masks[index].empty())
                overhang =
                    clip_diff(overhang, offset_polygons(clip_union(masks.blocker_masks[index]),
                                                        100000.f, JoinType::Miter, 3.));
            if (object_config.bridge_no_support.value)
                subtract_bridges_from_overhangs(print_config, *lower, lower_polygons, *region, w,
                                                overhang);
            if (overhang.empty() || !shrink_leaves_area(overhang, 0.1f * w))
                continue;
            overhang_polygons.insert(overhang_polygons.end(), overhang.begin(), overhang.end());
        }
    }

    ExPolygons result = clip_union_expolygons(overhang_polygons, ops::FillRule::NonZero);
    if (lower != nullptr && std::any_of(result.begin(), result.end(), may_reach_as_cantilever)) {
        const RingSet lower_rings(lower->sliced_polygons);
        Points lower_vertices;
        for (const Polygon& polygon : lower_polygons)
            lower_vertices.insert(lower_vertices.end(), polygon.points.begin(),
                                  polygon.points.end());
        std::sort(lower_vertices.begin(), lower_vertices.end());
        std::vector<const ExPolygon*> open;
        for (const ExPolygon& q : result)
            if (may_reach_as_cantilever(q) && !reach_surely_short(q, lower_rings, lower_vertices))
                open.push_back(&q);
        if (open.empty())
            return result;
        const Polygons grown_lower = offset_polygons(lower->sliced_polygons, cantilever_rest_grow);
        const std::vector<Polygons> resting = resting_parts(open, grown_lower);
        for (size_t i = 0; i < open.size(); ++i)
            if (!resting[i].empty() && overhang_reach(*open[i], resting[i]) > cantilever_min_reach)
                layer.cantilevers.push_back(*open[i]);
    }
    return result;
}

void propagate_sharp_tails(PrintObject& object, size_t first_layer, double line_width,
                           std::vector<ExPolygons>& overhangs) {
    const Print* print = object.print();
    for (size_t i = first_layer; i < overhangs.size() && i < object.layers().size(); ++i) {
        if (print != nullptr && print->canceled())
            return;
        Layer& layer = *object.layers()[i];
        const Layer* lower = layer.lower_layer;
        if (lower == nullptr)
            continue;
        const BoundingBox tails_box = extents_of_expolygons(lower->sharp_tails);
        for (const ExPolygon& island : layer.sliced_polygons) {
            double height = double(float(layer.height));
            const ExPolygons touching = clip_intersect_expolygons(island, lower->sharp_tails);
            if (touching.empty())
                continue;
            const BoundingBox touching_box = extents_of_expolygons(touching);
            if (double(touching_box.max.x - touching_box.min.x) > sharp_tail_max_width &&
                double(touching_box.max.y - touching_box.min.y) > sharp_tail_max_width)
                continue;
            for (size_t k = 0; k < lower->sharp_tails.size(); ++k)
                if (lower->sharp_tails[k].overlaps_with(island)) {
                    if (k < lower->sharp_tail_heights.size())
                        height += lower->sharp_tail_heights[k];
                    break;
                }
            if (height > sharp_tail_max_height)
                continue;
            const ExPolygons beyond = clip_diff_expolygons(island, lower->sharp_tails);
            const BoundingBox beyond_box = extents_of_expolygons(beyond);
            const Point beyond_size = beyond_box.max - beyond_box.min;
            const Point tails_size = tails_box.max - tails_box.min;
            if (double(beyond_size.x) - double(tails_size.x) > 5000000. &&
                double(beyond_size.y) - double(tails_size.y) > 5000000.)
                continue;
            if (!offset_polygons(beyond, float(-5. * line_width)).empty())
                continue;
            const ExPolygons unsupported = clip_diff_expolygons(island, lower->sliced_polygons);
            overhangs[i].insert(overhangs[i].end(), unsupported.begin(), unsupported.end());
            record_sharp_tail(layer, island, height);
        }
    }
}

void OverhangGroup::insert(ExPolygon& overhang, const ExPolygons& grown, int32_t layer) {
    overhangs_by_layer[layer].push_back(&overhang);
    const auto add_piece = [&](const ExPolygon& piece) {
        if (piece.contour.points.empty())
            return;
        pieces.push_back(piece);
        piece_boxes.push_back(piece.contour.extents());
    };
    if (grow_offset <= 1e-4)
        add_piece(overhang);
    else
        for (const ExPolygon& piece : grown)
            add_piece(piece);
    min_layer = std::min(min_layer, layer);
    max_layer = std::max(max_layer, layer);
}

bool OverhangGroup::touches(const ExPolygons& grown) const {
    for (const ExPolygon& x : grown) {
        if (x.contour.points.empty())
            continue;
        const BoundingBox box = x.contour.extents();
        // The latest pieces, of the neighbouring layers, are the likeliest to meet.
        for (size_t k = pieces.size(); k-- > 0;)
            if (boxes_overlap(box, piece_boxes[k]) && x.overlaps_with(pieces[k]))
                return true;
    }
    return false;
}

void OverhangGroup::merge() {
    merged_area = clip_union_expolygons(pieces);
    ExPolygons().swap(pieces);
    std::vector<BoundingBox>().swap(piece_boxes);
}

OverhangGroup& add_to_overhang_groups(std::vector<OverhangGroup>& groups, ExPolygon& overhang,
                                      const ExPolygons& grown, int32_t layer, double grow_offset) {
    for (OverhangGroup& group : groups) {
        if (layer < 1 || layer < group.min_layer - 1 || layer > group.max_layer + 1)
            continue;
        if (group.touches(grown)) {
            group.insert(overhang, grown, layer);
            return group;
        }
    }
    OverhangGroup& group = groups.emplace_back();
    group.grow_offset = grow_offset;
    group.insert(overhang, grown, layer);
    return group;
}

void remove_small_overhangs(const PrintObject& object, size_t first_layer, double line_width,
                            std::vector<ExPolygons>& overhangs) {
    // Growing each overhang and testing it against the cantilevers depend on
    // that overhang alone: done in parallel ahead of the grouping, which must
    // take the overhangs in order.
    struct Member {
        ExPolygon* overhang;
        int32_t layer;
        ExPolygons grown;
        bool cantilever = false;
    };
    std::vector<Member> members;
    const size_t last = std::min(overhangs.size(), object.layers().size());
    for (size_t i = first_layer; i < last; ++i)
        for (ExPolygon& overhang : overhangs[i])
            members.push_back({&overhang, int32_t(i), {}});
    parallel_for_layers(members.size(), 8, [&](size_t k) {
        Member& m = members[k];
        m.grown = offset_to_expolygons(*m.overhang, float(line_width));
        const ExPolygons& cantilevers = object.layers()[size_t(m.layer)]->cantilevers;
        for (const ExPolygon& c : cantilevers)
            if (m.overhang->overlaps_with(c)) {
                m.cantilever = true;
                break;
            }
    });
    std::vector<OverhangGroup> groups;
    for (Member& m : members) {
        OverhangGroup& group =
            add_to_overhang_groups(groups, *m.overhang, m.grown, m.layer, line_width);
        if (m.cantilever)
            group.is_cantilever = true;
    }
    // Each group reads the layers and empties only its own members.
    parallel_for_layers(groups.size(), 1, [&](size_t g) {
        OverhangGroup& group = groups[g];
        group.merge();
        for (int32_t j = group.min_layer; j <= group.max_layer && !group.is_sharp_tail; ++j)
            if (size_t(j) < object.layers().size() &&
                expolygon_sets_overlap(object.layers()[size_t(j)]->sharp_tails, group.merged_area))
                group.is_sharp_tail = true;
        if (group.is_sharp_tail || group.is_cantilever)
            return;
        const ExPolygons core = offset_to_expolygons(group.merged_area, float(-line_width));
        const BoundingBox box = extents_of_expolygons(core);
        const double sx = core.empty() ? 0. : double(box.max.x - box.min.x);
        const double sy = core.empty() ? 0. : double(box.max.y - box.min.y);
        group.is_small = sx < 2. * line_width || sy < 2. * line_width;
        if (group.is_small)
            for (auto& [layer, members] : group.overhangs_by_layer)
                for (ExPolygon* overhang : members) {
                    overhang->contour.points.clear();
                    overhang->holes.clear();
                }
    });
}

} // namespace Plyvex

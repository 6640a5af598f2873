/*
 * Builds the variable-width walls of each surface of a layer and derives the infill area from what
 * they leave free. For a surface, the outline is shrunk, an exposed top area may be split off
 * behind a single wall, and the tool paths of both parts are merged into one set of lists. The
 * lines are then ordered, marked for fuzzy skin and turned into entities. The ordered entries
 * point into those lists, so the lists must be complete before ordering and stay unchanged until
 * the entities exist. The infill comes last, since it needs the inner contour and the number of
 * lists.
 */
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/clipper/ClipperZ.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/ops/ShrinkSurvival.hpp"
#include "engine/walls/InnerOuterInnerOrder.hpp"
#include "engine/walls/PerimeterGenerator.hpp"
#include "engine/walls/WallLineEntities.hpp"
#include "engine/walls/arachne/WallToolPaths.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace Plyvex {

namespace {

// Drops the fraction instead of rounding, so a length may come out up to one unit short.
int32_t to_units(double mm) {
    return int32_t(mm / mm_per_unit);
}

// Each contour is followed directly by its own holes, and the points keep their direction.
Polygons outline_polygons(const ExPolygons& regions) {
    Polygons out;
    for (const ExPolygon& r : regions) {
        out.push_back(r.contour);
        out.insert(out.end(), r.holes.begin(), r.holes.end());
    }
    return out;
}

using LinePair = std::pair<const Arachne::ExtrusionLine*, const Arachne::ExtrusionLine*>;

// Lines in printing order: each after the lines it must follow, otherwise
// the nearest start from where the previous line ended, open lines first.
std::vector<OrderedWallLine> order_wall_lines(std::vector<Arachne::VariableWidthLines>& lists,
                                              bool outer_first) {
    // Holds pointers into the caller's lists, taken from the first list on or from the last one
    // back. This sequence also settles ties in distance further down.
    std::vector<Arachne::ExtrusionLine*> all;
    for (size_t k = 0; k < lists.size(); ++k) {
        Arachne::VariableWidthLines& list = lists[outer_first ? k : lists.size() - 1 - k];
        for (Arachne::ExtrusionLine& line : list)
            all.push_back(&line);
    }
    std::unordered_map<const Arachne::ExtrusionLine*, size_t> index_of;
    for (size_t i = 0; i < all.size(); ++i)
        index_of.emplace(all[i], i);
    // blocked[i] counts the lines still to be placed before line i, and dependants[i] names those
    // waiting for it. Each pair adds one entry to both, so the counts come down evenly as lines
    // are placed.
    std::vector<size_t> blocked(all.size(), 0);
    std::vector<std::vector<size_t>> dependants(all.size());
    const std::vector<const Arachne::ExtrusionLine*> view(all.begin(), all.end());
    for (const LinePair& pair : Arachne::WallToolPaths::getRegionOrder(view, outer_first)) {
        const size_t after = index_of.at(pair.second);
        ++blocked[after];
        dependants[index_of.at(pair.first)].push_back(after);
    }

    std::vector<OrderedWallLine> ordered;
    ordered.reserve(all.size());
    std::vector<bool> placed(all.size(), false);
    // The search starts at the first line's own start, so that line has distance 0 in the first
    // round if nothing blocks it.
    Point current = !all.empty() && !all.front()->junctions.empty()
                        ? all.front()->junctions.front().point
                        : Point();
    std::vector<size_t> candidates;
    // Each round places exactly one line, so the loop ends even when the constraints form a cycle.
    for (size_t round = 0; round < all.size(); ++round) {
        candidates.clear();
        for (size_t i = 0; i < all.size(); ++i)
            if (!placed[i] && blocked[i] == 0)
                candidates.push_back(i);
        if (candidates.empty()) {
            // Cyclic constraints: the unplaced line with the fewest blockers.
            size_t fewest = all.size();
            for (size_t i = 0; i < all.size(); ++i)
                if (!placed[i] && (fewest == all.size() || blocked[i] < blocked[fewest]))
                    fewest = i;
            candidates.push_back(fewest);
        }
        // Open lines come first, and the stable sort keeps the list sequence within each group.
        // This matters for equal distances, where the earlier candidate stays; a closed line that
        // starts nearer still beats an open one.
        std::stable_sort(candidates.begin(), candidates.end(), [&all](size_t a, size_t b) {
            return !all[a]->is_closed && all[b]->is_closed;
        });
        size_t best = candidates.front();
        double best_distance = std::numeric_limits<double>::max();
        bool best_closed = false;
        for (const size_t c : candidates) {
            const Arachne::ExtrusionLine& line = *all[c];
            // A line without junctions has no start to measure. It is picked only when no
            // candidate has one, but it must still be placed so that its dependants are released.
            if (line.junctions.empty()) {
                if (best_distance == std::numeric_limits<double>::max()) {
                    best = c;
                    best_closed = line.is_closed;
                }
                continue;
            }
            const double d = distance(current, line.junctions.front().point);
            const bool unset = best_distance == std::numeric_limits<double>::max();
            if (d < best_distance && !(!line.is_closed && unset && best_closed)) {
                best = c;
                best_distance = d;
                best_closed = line.is_closed;
            }
        }
        Arachne::ExtrusionLine& line = *all[best];
        ordered.push_back({&line, line.isClockwiseLoop(), false});
        placed[best] = true;
        for (const size_t d : dependants[best])
            if (blocked[d] > 0)
                --blocked[d];
        // A closed line ends where it began, an open one at its last junction. After an empty line
        // the position stays as it was.
        if (!line.junctions.empty())
            current = line.is_closed ? line.junctions.front().point : line.junctions.back().point;
    }
    return ordered;
}

// Outer walls roughened as the fuzzy-skin setting asks; with "external" only
// the outermost closed loops (not nested in or overlapping another).
void mark_fuzzy_skin(const PerimeterGenerator& g, std::vector<OrderedWallLine>& ordered) {
    const FuzzySkinType fuzzy = g.region_config->fuzzy_skin.value;
    if (fuzzy == fstNone || (g.layer_id == 0 && !g.region_config->fuzzy_skin_first_layer.value))
        return;
    std::vector<size_t> closed;
    for (size_t i = 0; i < ordered.size(); ++i) {
        // Lines further in than wall index 0 are left smooth. Of the rest, only closed loops under
        // the "external" setting need the nesting test; open lines are marked at once.
        if (ordered[i].line->wall_index != 0)
            continue;
        if (ordered[i].line->is_closed && fuzzy == fstExternal)
            closed.push_back(i);
        else
            ordered[i].apply_fuzzy_skin = true;
    }
    if (closed.empty())
        return;
    ClipperLib_Z::ZPaths paths;
    // Each loop's number in closed is stored as z, so that a contour of the union can be traced
    // back to its loop. The last junction is left out because it repeats the first and Clipper
    // closes the path itself.
    for (size_t k = 0; k < closed.size(); ++k) {
        const auto& junctions = ordered[closed[k]].line->junctions;
        ClipperLib_Z::ZPath& path = paths.emplace_back();
        for (size_t j = 0; j + 1 < junctions.size(); ++j)
            path.push_back({junctions[j].point.x, junctions[j].point.y, int32_t(k)});
    }
    ClipperLib_Z::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib_Z::PathRole::Subject, true);
    ClipperLib_Z::PolyTree tree;
    (void)clipper.execute_to_tree(ClipperLib_Z::ClipType::Union, tree,
                                  ClipperLib_Z::FillRule::EvenOdd, ClipperLib_Z::FillRule::EvenOdd);
    // Only top-level nodes are visited. If loop 1 lies inside loop 0, the even-odd union makes it
    // a child of loop 0's contour, so loop 0 is marked and loop 1 is not.
    for (const ClipperLib_Z::PolyNode* node : tree.children) {
        const ClipperLib_Z::ZPath& contour = node->contour;
        if (contour.empty())
            continue;
        const int32_t z = contour.front().z;
        // A contour with differing z values was joined from several overlapping loops and marks
        // none of them.
        const bool one_loop = std::all_of(contour.begin(), contour.end(),
                                          [z](const ClipperLib_Z::ZPoint& p) { return p.z == z; });
        if (one_loop && z >= 0 && size_t(z) < closed.size())
            ordered[closed[size_t(z)]].apply_fuzzy_skin = true;
    }
}

} // namespace

void PerimeterGenerator::generate_variable_width_walls() {
    const PrintRegionConfig& config = *region_config;
    const int32_t ps = to_units(inner_wall_flow.spacing());
    const int32_t ew = to_units(outer_wall_flow.width());
    const int32_t es = to_units(outer_wall_flow.spacing());
    const auto es2 = int32_t(((outer_wall_flow.spacing() + inner_wall_flow.spacing()) * 0.5f) /
                             float(mm_per_unit));
    const int32_t ss = to_units(solid_infill_flow.spacing());

    const Surfaces surfaces = prepare(ps, ew);
    const double tolerance = island_simplify_tolerance();
    const bool precise =
        config.precise_outer_wall.value && config.wall_sequence.value == wsInnerOuter;
    // With an outer width of 450 and a spacing of 410 units, the precise case shrinks the outline
    // by 40 and passes an inset of 205 - 225 = -20; otherwise the shrink is 20 and the inset 0.
    const float shrink = precise ? float(ew - es) : float(ew) * 0.5f - float(es) * 0.5f;
    const int32_t outer_inset = precise ? es / 2 - ew / 2 : 0;
    const WallSequence sequence = config.wall_sequence.value;
    // The inner-outer-inner sequence is first ordered with the outer wall leading and rearranged
    // afterwards. On layer 0 it is printed like inner-outer.
    const bool outer_first =
        sequence == wsOuterInner || (sequence == wsInnerOuterInner && layer_id > 0);

    for (const Surface& surface : surfaces) {
        int32_t loop_number = wall_count(surface);
        ExPolygons outline =
            offset_to_expolygons(surface.expolygon.simplify_to_polygons(tolerance), -shrink);
        Arachne::WallParams params =
            Arachne::wall_params_from_config(layer_id, *object_config, *print_config);
        params.half_width_line_limit = layer_id == 0 || upper_layer_islands == nullptr;

        ExPolygons top_area;
        std::vector<Arachne::VariableWidthLines> first_paths;
        // The top area joins the infill: without a single top wall it would
        // cover the inner walls.
        if (!surface.is_bridge() && upper_layer_islands != nullptr &&
            config.only_one_wall_top.value) {
            ExPolygons non_top, fill_clip;
            split_top_region(outline, top_area, non_top, fill_clip);
            // With loop_number 0 there is just one wall anyway, so the walls need no split; the
            // top area still joins the infill below.
            if (!top_area.empty() && loop_number > 0 && config.only_one_wall_top.value) {
                const Polygons whole = outline_polygons(outline);
                Arachne::WallParams single = params;
                single.half_width_line_limit = true;
                Arachne::WallToolPaths one(whole, es, ps, 1, outer_inset, layer_height, single);
                first_paths = one.toolpaths();
                top_area = clip_intersect_expolygons(top_area, one.innerContour());
                // If nothing of the top area lies inside the single wall, that wall is dropped and
                // the untouched outline gets its full number of walls.
                if (top_area.empty()) {
                    first_paths.clear();
                } else {
                    // The remaining walls go inside the single wall and around the top area. One
                    // wall is already made, hence the lower count: loop_number 2 gives 1 + 2
                    // walls, the same three as without the split.
                    outline = clip_intersect_expolygons(non_top, one.innerContour());
                    --loop_number;
                }
            }
        }

        const Polygons main_outline = outline_polygons(outline);
        // loop_number is one less than the number of walls, so -1 asks for none; the clamp keeps a
        // lower value from turning into a huge unsigned count.
        Arachne::WallToolPaths main(main_outline, es, ps, uint64_t(std::max(loop_number + 1, 0)),
                                    outer_inset, layer_height, params);
        std::vector<Arachne::VariableWidthLines> lists = main.toolpaths();
        if (!first_paths.empty()) {
            // Moves the main walls' indices behind those of the single wall. Without this their
            // outermost lines would keep index 0 and be treated as outer walls with outer flow and
            // fuzzy skin.
            uint64_t k = 0;
            for (const Arachne::VariableWidthLines& list : first_paths)
                for (const Arachne::ExtrusionLine& line : list)
                    k = std::max(k, line.wall_index + 1);
            for (Arachne::VariableWidthLines& list : lists)
                for (Arachne::ExtrusionLine& line : list) {
                    line.wall_index += k;
                    for (Arachne::ExtrusionJunction& j : line.junctions)
                        j.wall_index += k;
                }
            lists.insert(lists.begin(), std::make_move_iterator(first_paths.begin()),
                         std::make_move_iterator(first_paths.end()));
        }

        std::vector<OrderedWallLine> ordered = order_wall_lines(lists, outer_first);
        mark_fuzzy_skin(*this, ordered);
        if (sequence == wsInnerOuterInner && layer_id > 0 && ordered.size() >= 3)
            ordered = inner_outer_inner_order(
                ordered, [](const OrderedWallLine& l) { return int64_t(l.line->wall_index); });

        const bool fixed_direction = config.wall_direction.value != wdAuto;
        // A fixed direction raises both flags from the start, which also spares the overhang test
        // for each loop. In automatic mode they start low, and wall_lines_to_entities raises them
        // where it finds steep overhangs.
        ReverseFlags flags{fixed_direction, fixed_direction};
        ExtrusionEntityCollection walls = wall_lines_to_entities(*this, ordered, flags);
        if (!walls.entities.empty()) {
            // Closed loops arrive counter-clockwise, so that setting needs no further step. For a
            // fixed clockwise direction the internal-only option is switched off, and outer walls
            // turn as well.
            if (config.wall_direction.value != wdCounterClockwise)
                reorient_wall_loops(
                    walls, flags, config.overhang_reverse_internal_only.value && !fixed_direction);
            wall_entities->entities.push_back(new ExtrusionEntityCollection(std::move(walls)));
        }

        // The infill area, overlapping the innermost wall by "infill_wall_overlap".
        const size_t list_count = lists.size();
        // list_count includes the single top wall, so the spacings below depend on the walls of
        // both parts together.
        ExPolygons inner = clip_union_expolygons(main.innerContour(), ops::FillRule::NonZero);
        const int32_t edge = list_count == 1 ? es2 : ps;
        // Mostly the area is plainly wide enough; the shrink decides only
        // the doubtful ones.
        const double by = double(float(edge) * 0.5f);
        // One region that is wide enough keeps them all, narrow ones included; the area is cleared
        // only when none survives.
        if (std::none_of(inner.begin(), inner.end(),
                         [by](const ExPolygon& region) { return survives_shrink(region, by); }))
            inner.clear();
        const int32_t spacing = list_count == 0 ? 0 : (list_count == 1 ? es : ps);
        // A spacing of 400 units with 15 percent overlap gives 60. Without walls the spacing is 0,
        // and there is nothing to overlap.
        const auto inset =
            int32_t(spacing * mm_per_unit * config.infill_wall_overlap.value / 100 / mm_per_unit);
        Polygons simplified;
        for (const ExPolygon& region : inner) {
            const Polygons reduced = region.simplify_to_polygons(scaled_resolution);
            simplified.insert(simplified.end(), reduced.begin(), reduced.end());
        }
        const ExPolygons united = clip_union_expolygons(simplified, ops::FillRule::NonZero);
        // Shrinking by half of m and growing back removes strips narrower than m. For a solid
        // infill spacing of 400 units, m is 240: the shrink is 120, the infill grows by 120 plus
        // the inset, and the no-overlap area by 120 alone.
        const auto m = int32_t(ss * 0.6);
        const float half_m = float(m) * 0.5f;
        // The infill and the no-overlap area grow back from one shrink.
        const ops::Paths shrunk = offset_expolygons_merged(united, -half_m, JoinType::Miter, 3.0);
        const auto grown = [&shrunk](float delta) {
            ops::PolyTree tree = offset_paths_to_polytree(shrunk, delta, JoinType::Miter, 3.0);
            return ops::polytree_to_expolygons(tree);
        };
        ExPolygons infill = grown(float(inset) + half_m);
        if (!top_area.empty())
            infill = clip_union_expolygons(infill, offset_to_expolygons(top_area, float(inset)));
        // Passes a copy, because infill is used again right after.
        fill_surfaces->append_expolygons(ExPolygons(infill),
                                         Surface(SurfaceType::Internal, ExPolygon()));
        add_overhang_extra_walls(infill);
        ExPolygons no_overlap = grown(half_m);
        if (!top_area.empty())
            no_overlap = clip_union_expolygons(no_overlap, top_area);
        fill_no_overlap_expolygons->insert(fill_no_overlap_expolygons->end(), no_overlap.begin(),
                                           no_overlap.end());
    }
}

} // namespace Plyvex

/*
 * Builds the walls of one layer at constant road widths: each surface is shrunk road by road, the
 * resulting outlines are nested into a tree, the tree becomes ordered extrusions, and the interior
 * goes on as infill. `last` carries the state between these stages, first as the outline still to
 * be walled, then as the area inside the innermost centre line, finally less the gap fill. Results
 * are appended to wall_entities, gap_fill_entities, fill_surfaces and fill_no_overlap_expolygons.
 * Flow widths arrive in millimetres and are converted to integer units up front.
 */
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"
#include "engine/walls/InnerOuterInnerOrder.hpp"
#include "engine/walls/PerimeterGenerator.hpp"
#include "engine/walls/WallDirection.hpp"
#include "engine/walls/WallLoopTraversal.hpp"

#include <algorithm>
#include <memory>

namespace Plyvex {

namespace {

// Truncates instead of rounding, so a result can end up one unit below the exact quotient.
int32_t scaled(double mm) {
    return int32_t(mm / mm_per_unit);
}

void append(ExPolygons& to, ExPolygons&& more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Widths and spacings of one call, in units.
struct RoadWidths {
    int32_t inner_width, inner_spacing, outer_width, outer_spacing;
    int32_t outer_to_inner_spacing, solid_spacing;
    // Fractions of the spacings (0.6, 0.6 and 0.78). The shrink-and-regrow offsets use them to
    // decide whether a wall still fits.
    int32_t min_spacing, outer_min_spacing, narrow_min_spacing;
    int32_t narrow_width;
};

// Loops of one island by depth, before nesting.
struct IslandLoops {
    // Indexed by depth, 0 being the outermost wall; both vectors have the same size.
    std::vector<WallLoops> contours;
    std::vector<WallLoops> holes;
};

// Searches the depths from `from` to `to`, both included, in either direction; the first match
// wins, so the order of the arguments sets the preference. The pointer is valid only until the
// list it points into is resized or replaced.
WallLoop* find_parent(std::vector<WallLoops>& lists, int32_t from, int32_t to, const Point& p) {
    const int32_t step = from <= to ? 1 : -1;
    for (int32_t d = from; d != to + step; d += step)
        for (WallLoop& candidate : lists[size_t(d)])
            if (candidate.polygon.contains_point(p, true))
                return &candidate;
    return nullptr;
}

// Holes go into the nearest deeper hole containing them, else into the
// deepest contour; contours into the next shallower contour.
void nest(IslandLoops& loops, int32_t loop_number) {
    // Hole outlines widen with depth, so the one at depth 0 lies inside the one at depth 1. Going
    // from shallow to deep lets a hole collect its children before it is moved into its own
    // parent, and they travel with it.
    for (int32_t d = 0; d <= loop_number; ++d) {
        WallLoops staying;
        for (WallLoop& hole : loops.holes[size_t(d)]) {
            const Point p = hole.polygon.points.front();
            // With loop_number 2, a hole at depth 0 looks through holes 1 and 2, then contours 2,
            // 1 and 0. At the deepest level the hole search must be skipped: it would start at
            // loop_number + 1, past the end of the list.
            WallLoop* parent =
                d < loop_number ? find_parent(loops.holes, d + 1, loop_number, p) : nullptr;
            if (!parent)
                parent = find_parent(loops.contours, loop_number, 0, p);
            if (parent)
                parent->children.push_back(std::move(hole));
            else
                staying.push_back(std::move(hole));
        }
        loops.holes[size_t(d)] = std::move(staying);
    }
    // Contours shrink with depth, so here the deepest must move first to keep its children. This
    // pass has to follow the holes, which look for contours in their own depth lists. Afterwards
    // contours[0] holds the roots of the tree.
    for (int32_t d = loop_number; d >= 1; --d) {
        WallLoops staying;
        for (WallLoop& contour : loops.contours[size_t(d)]) {
            WallLoop* parent =
                find_parent(loops.contours, d - 1, 0, contour.polygon.points.front());
            if (parent)
                parent->children.push_back(std::move(contour));
            else
                staying.push_back(std::move(contour));
        }
        loops.contours[size_t(d)] = std::move(staying);
    }
}

void add_loops(IslandLoops& loops, const ExPolygons& regions, int32_t depth, bool narrow,
               bool fuzzify_contours, bool fuzzify_holes) {
    for (const ExPolygon& region : regions) {
        loops.contours[size_t(depth)].push_back(
            {region.contour, true, narrow, uint16_t(depth), fuzzify_contours, {}});
        for (const Polygon& hole : region.holes)
            loops.holes[size_t(depth)].push_back(
                {hole, false, narrow, uint16_t(depth), fuzzify_holes, {}});
    }
}

// Outer walls first, then the island's order as the wall sequence asks.
void order_island_walls(const PerimeterGenerator& g, ExtrusionEntityCollection& walls) {
    const WallSequence sequence = g.region_config->wall_sequence.value;
    const bool brim_outer_first = g.layer_id == 0 &&
                                  g.object_config->brim_type.value == btOuterOnly &&
                                  g.object_config->brim_width.value > 0;
    if (sequence == wsOuterInner || brim_outer_first) {
        walls.reverse();
    } else if (sequence == wsInnerOuterInner && g.layer_id > 0) {
        // The reordering starts from the reversed list; with one or two entities the plain
        // reversal stands. Layer 0 does not get here and keeps the traversal order unless the brim
        // case applies.
        walls.reverse();
        if (walls.entities.size() > 2)
            walls.entities = inner_outer_inner_order(
                walls.entities, [](const ExtrusionEntity* e) { return int64_t(e->wall_index); });
    }
}

} // namespace

void PerimeterGenerator::generate_fixed_width_walls() {
    const PrintRegionConfig& config = *region_config;
    RoadWidths w{};
    w.inner_width = scaled(inner_wall_flow.width());
    w.inner_spacing = scaled(inner_wall_flow.spacing());
    w.outer_width = scaled(outer_wall_flow.width());
    w.outer_spacing = scaled(outer_wall_flow.spacing());
    const float pair = config.precise_outer_wall.value && config.wall_sequence.value == wsInnerOuter
                           ? inner_wall_flow.width() + outer_wall_flow.width()
                           : outer_wall_flow.spacing() + inner_wall_flow.spacing();
    // Half the sum is the distance between the two centre lines. In the precise case, widths of
    // 0.42 and 0.45 mm give 0.435 mm, which places the roads edge to edge.
    w.outer_to_inner_spacing = int32_t(pair * 0.5f / float(mm_per_unit));
    w.solid_spacing = scaled(solid_infill_flow.spacing());
    w.min_spacing = int32_t(w.inner_spacing * 0.6);
    w.outer_min_spacing = int32_t(w.outer_spacing * 0.6);
    w.narrow_min_spacing = int32_t(w.outer_spacing * 0.78);
    const bool gap_fill = config.gap_infill_speed.value > 0;

    Surfaces surfaces = prepare(w.inner_spacing, w.outer_width);
    // A 0.42 mm wall at 0.38 mm spacing gives a narrow road of 0.42 - 0.11 * 0.38 = 0.378 mm.
    // narrow_width is read back from the flow so that offsets and extrusion agree.
    narrow_outer_wall_flow =
        outer_wall_flow.with_width(float((w.outer_width - 0.11 * w.outer_spacing) * mm_per_unit));
    narrow_outer_wall_mm3_per_mm = narrow_outer_wall_flow.mm3_per_mm();
    w.narrow_width = scaled(narrow_outer_wall_flow.width());
    const double tolerance = island_simplify_tolerance();

    inner_overhang_series = build_overhang_series(inner_wall_flow.width());
    outer_overhang_series = w.outer_width == w.inner_width
                                ? inner_overhang_series
                                : build_overhang_series(outer_wall_flow.width());
    narrow_overhang_series = build_overhang_series(narrow_outer_wall_flow.width());

    ExPolygons areas;
    areas.reserve(surfaces.size());
    // Kept parallel to surfaces, because the indices returned by the ordering are used on
    // surfaces.
    for (const Surface& s : surfaces)
        areas.push_back(s.expolygon);
    for (const size_t index : order_expolygons_by_box_centers(areas)) {
        const Surface& surface = surfaces[index];
        int32_t loop_number = wall_count(surface);
        ExPolygons last = surface.expolygon.simplify(tolerance);
        IslandLoops loops;
        // loop_number is the depth of the last wall, not a count, and is negative for a surface
        // without walls; one list exists even then.
        loops.contours.resize(size_t(std::max(loop_number, 0) + 1));
        loops.holes.resize(loops.contours.size());
        ThickPolylines thin_walls;
        ExPolygons gaps, top_fills, fill_clip;

        // With loop_number 2, passes 0 to 2 make walls and pass 3 only collects the gap inside the
        // last one. loop_number drops when the walls run out of room earlier.
        for (int32_t i = 0; loop_number >= 0; ++i) {
            ExPolygons offsets, narrow_offsets;
            if (i == 0 && !config.detect_thin_wall.value) {
                for (const ExPolygon& region : last) {
                    // A region is thin when the opening leaves nothing, so it is nowhere wider
                    // than about outer_width + narrow_min_spacing, and when its area is below that
                    // of a strip this wide and 10000000 units long. A long thin region therefore
                    // keeps the normal width.
                    const bool too_thin =
                        offset_twice_expolygons(
                            {region}, -float(w.outer_width / 2 + w.narrow_min_spacing / 2),
                            float(w.narrow_min_spacing / 2))
                            .empty() &&
                        region.net_area() < double(w.narrow_min_spacing + w.outer_width) * 10000000;
                    if (too_thin)
                        append(narrow_offsets,
                               offset_to_expolygons(region, -float(w.narrow_width / 2)));
                    else
                        append(offsets, offset_to_expolygons(region, -float(w.outer_width / 2)));
                }
            } else if (i == 0) {
                // The net shift is half a road, which puts the centre line there. The extra
                // half_min, taken off and given back, drops places too narrow for two opposite
                // outer walls.
                const int32_t half_min = w.outer_min_spacing / 2 - 1;
                offsets = offset_twice_expolygons(last, -float(w.outer_width / 2 + half_min),
                                                  float(half_min));
                const int32_t m =
                    int32_t(outer_wall_flow.nozzle_diameter() / 3.f / float(mm_per_unit));
                // What the outer walls leave uncovered becomes single-line walls. The 10 extra
                // units keep rounding from leaving slivers along the walls, and the opening drops
                // anything narrower than m.
                const ExPolygons thin_area = offset_twice_expolygons(
                    clip_diff_expolygons(last,
                                         offset_polygons(offsets, float(w.outer_width / 2 + 10))),
                    -float(m / 2), float(m / 2));
                for (const ExPolygon& region : thin_area)
                    region.thick_centerlines(m, w.outer_width + w.outer_to_inner_spacing,
                                             thin_walls);
            } else {
                // From here `last` is bounded by the previous wall's centre line, so d is a
                // centre-to-centre distance. With d = 0.4 mm and min_spacing = 0.24 mm, `last`
                // must be about 1.04 mm wide for another wall.
                const int32_t d = i == 1 ? w.outer_to_inner_spacing : w.inner_spacing;
                offsets = offset_twice_expolygons(last, -float(d + w.min_spacing / 2 - 1),
                                                  float(w.min_spacing / 2 - 1));
                // The gap is what lies between the inner edge of the previous wall and the outer
                // edge of the new one, each half of d from its centre line.
                if (gap_fill)
                    append(gaps, clip_diff_expolygons(offset_polygons(last, -float(d / 2)),
                                                      offset_polygons(offsets, float(d / 2 + 10))));
            }
            // A spiral layer keeps a single region; a narrow one is considered only if there is no
            // normal one.
            if (i == 0 && spiral_layer && offsets.size() + narrow_offsets.size() > 1) {
                keep_largest_expolygon(offsets);
                if (offsets.empty())
                    keep_largest_expolygon(narrow_offsets);
                else
                    narrow_offsets.clear();
            }
            // Nothing fits any more, so the previous depth was the last. Clearing `last` keeps
            // infill out of the remainder, which gap fill may have recorded already.
            if (offsets.empty() && narrow_offsets.empty()) {
                loop_number = i - 1;
                last.clear();
                break;
            }
            if (i > loop_number)
                break; // the pass that only collected gaps
            const FuzzySkinType fuzzy = config.fuzzy_skin.value;
            // Contours are fuzzed at depth 0 above the first layer; fstAllWalls extends this to
            // every depth and to layer 0.
            const bool fc = fuzzy != fstNone && ((i == 0 && layer_id > 0) || fuzzy == fstAllWalls);
            const bool fh = fc && (fuzzy == fstAll || fuzzy == fstAllWalls);
            add_loops(loops, offsets, i, false, fc, fh);
            if (i == 0)
                add_loops(loops, narrow_offsets, 0, true, fc, fc);
            // Narrow regions are not carried over, so they get neither inner walls nor infill.
            last = std::move(offsets);
            if (i == 0 && loop_number > 0 && config.only_one_wall_top.value &&
                !surface.is_bridge() && upper_layer_islands != nullptr) {
                // `last` is moved away first because the same call also receives it as an
                // argument.
                const ExPolygons outline = std::move(last);
                split_top_region(outline, top_fills, last, fill_clip);
            }
            if (i == loop_number && (!gap_fill || config.sparse_infill_density.value == 0))
                break;
        }

        if (loop_number >= 0) {
            nest(loops, loop_number);
            const bool fixed_direction = config.wall_direction.value != wdAuto;
            ReverseFlags flags{fixed_direction, fixed_direction};
            ExtrusionEntityCollection walls =
                traverse_wall_loops(*this, loops.contours[0], thin_walls, flags);
            if (config.wall_direction.value != wdCounterClockwise)
                reorient_wall_loops(
                    walls, flags, config.overhang_reverse_internal_only.value && !fixed_direction);
            order_island_walls(*this, walls);
            if (!walls.entities.empty())
                wall_entities->entities.push_back(new ExtrusionEntityCollection(std::move(walls)));
        }

        if (!gaps.empty()) {
            const double min = 0.2 * w.inner_width * 0.6;
            const double max = 2.0 * w.inner_spacing;
            // Keeps gap parts between min and max wide: the first opening removes the narrower
            // ones, the subtracted second one the wider ones.
            ExPolygons shapes = clip_diff_expolygons(
                offset_twice_expolygons(gaps, -float(min / 2), float(min / 2)),
                offset_twice_expolygons(gaps, -float(max / 2), float(max / 2 + 10)));
            ThickPolylines lines;
            for (ExPolygon& shape : shapes) {
                shape.reduce_points(tolerance);
                shape.thick_centerlines(min, max, lines);
            }
            const double shortest = config.filter_out_gap_fill.value / mm_per_unit;
            std::erase_if(
                lines, [shortest](const ThickPolyline& l) { return l.total_length() < shortest; });
            if (!lines.empty()) {
                ExtrusionEntitiesPtr gap_fill_paths;
                thick_polylines_to_extrusions(lines, ExtrusionRole::GapInfill, solid_infill_flow,
                                              gap_fill_paths);
                Polygons covered;
                for (const ExtrusionEntity* e : gap_fill_paths)
                    e->covered_area_by_width(covered, 10);
                // Takes the gap fill roads out of the interior so that infill is not laid over
                // them.
                last = clip_diff_expolygons(last, covered);
                gap_fill_entities->entities.insert(gap_fill_entities->entities.end(),
                                                   gap_fill_paths.begin(), gap_fill_paths.end());
            }
        }

        // The infill area, overlapping the innermost wall by "infill_wall_overlap".
        int32_t inset =
            loop_number < 0 ? 0 : (loop_number == 0 ? w.outer_spacing : w.inner_spacing) / 2;
        int32_t overlap = 0;
        if (inset > 0) {
            // An inset of 0.2 mm and a solid spacing of 0.4 mm at 15 % give (0.2 + 0.2) * 0.15 =
            // 0.06 mm, leaving an inset of 0.14 mm.
            overlap = int32_t((inset + w.solid_spacing / 2) * mm_per_unit *
                              config.infill_wall_overlap.value / 100 / mm_per_unit);
            inset -= overlap;
        }
        ExPolygons simplified;
        for (const ExPolygon& region : last)
            region.simplify_into(scaled_resolution, simplified);
        const ExPolygons not_filled = clip_union_expolygons(simplified);
        const int32_t p = int32_t(w.solid_spacing * 0.6);
        ExPolygons infill =
            offset_twice_expolygons(not_filled, -float(inset + p / 2), float(p / 2));
        ExPolygons top_infill;
        if (!top_fills.empty()) {
            top_infill = clip_intersect_expolygons(
                fill_clip, offset_to_expolygons(top_fills, float(w.outer_spacing / 2)));
            infill =
                clip_union_expolygons(infill, offset_to_expolygons(top_infill, float(overlap)));
        }
        fill_surfaces->append_expolygons(ExPolygons(infill),
                                         Surface(SurfaceType::Internal, ExPolygon()));
        add_overhang_extra_walls(infill);
        // Both branches shrink by inset + overlap, the inset before the overlap was taken off. The
        // opening works only while its second step still grows, hence the plain offset once
        // overlap reaches p / 2.
        ExPolygons no_overlap =
            overlap < p / 2
                ? offset_twice_expolygons(not_filled, -float(inset + p / 2), float(p / 2 - overlap))
                : offset_to_expolygons(not_filled, -float(inset + overlap));
        if (!top_fills.empty())
            no_overlap = clip_union_expolygons(no_overlap, top_infill);
        append(*fill_no_overlap_expolygons, std::move(no_overlap));
    }
}

} // namespace Plyvex

/*
 * Splits an island's outline into the area left open by the layer above, the rest that takes the
 * remaining walls, and a clip for the infill. Candidates for the open area are what stays of the
 * outline once bridges and the grown upper islands are cut away. They are then grown back, and
 * both the open area and the rest are cut along that one grown shape, so they complement each
 * other. top_fills is added to, while the other two outputs are replaced.
 */
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/BoxCropping.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/walls/PerimeterGenerator.hpp"

#include <algorithm>

namespace Plyvex {

// The part of the outline under open sky gets a single wall; bridges over
// the layer below, with a margin, never count as such.
void PerimeterGenerator::split_top_region(const ExPolygons& outline, ExPolygons& top_fills,
                                          ExPolygons& non_top, ExPolygons& fill_clip) const {
    const auto scaled = [](double mm) { return int32_t(mm / mm_per_unit); };
    const int32_t pw = scaled(inner_wall_flow.width());
    const int32_t ps = scaled(inner_wall_flow.spacing());
    const int32_t es = scaled(outer_wall_flow.spacing());
    const int32_t n = region_config->wall_loops.value;

    // With three loops, an outer width of 420 and an inner spacing of 400 units, base is 1.5 *
    // (420 + 800) = 1830 and inner is 800, so top_offset becomes 1830 - 720 = 1110. With no loops
    // all three are 0.
    const int64_t base =
        n == 0 ? 0
               : int64_t(double(int64_t(scaled(outer_wall_flow.width())) + int64_t(ps) * (n - 1)) *
                         mm_per_unit * 1.5 / mm_per_unit);
    const int64_t inner = n > 1 ? int64_t(ps) * (n - 1) : 0;
    const int64_t top_offset = double(base) > 0.9 * double(inner) ? base - int64_t(0.9 * inner) : 0;

    BoundingBox box = extents_of_expolygons(outline);
    box.inflate(100.00000000000001);

    const ConfigOptionFloatOrPercent& min_top = region_config->min_width_top_surface;
    double mw =
        (min_top.percent ? pw * mm_per_unit * min_top.value / 100 : min_top.value) / mm_per_unit;
    // The floor of half an outer spacing plus 10 units keeps the regrowth of the candidates below
    // positive even when top_offset is 0.
    mw = std::max(mw, es * 0.5 + 10);

    const Polygons covered =
        offset_polygons(crop_expolygons_to_box(
                            upper_layer_islands ? *upper_layer_islands : ExPolygons(), box, false),
                        float(mw));
    const ExPolygons first_fill_clip = offset_to_expolygons(outline, float(-es));
    const double nozzle = wall_nozzle_diameter();

    Polygons bridges;
    if (lower_layer_islands) {
        const Polygons lower = crop_expolygons_to_box(*lower_layer_islands, box, false);
        // A 0.4 mm nozzle gives a margin of 1 mm.
        const float margin = std::min(float(nozzle / 0.4 / mm_per_unit), 1000000.f);
        bridges = offset_polygons(clip_diff(outline, lower, SafetyOffset::Yes),
                                  float(1.5 * std::max(pw, es) + margin + ps * 0.5));
    }
    const Polygons top_candidates =
        clip_diff(clip_diff(outline, bridges, SafetyOffset::Yes), covered, SafetyOffset::Yes);
    // The strip of the candidates within one outer spacing of the outline's edge; it goes back to
    // non_top only when gap infill has a speed.
    const ExPolygons gap = clip_diff_expolygons(top_candidates, first_fill_clip);
    // Growing by mw makes up for what the widened upper islands took from the candidates, and
    // top_offset moves the border further inwards.
    const ExPolygons inner_part = clip_diff_expolygons(
        outline, offset_polygons(top_candidates, float(double(top_offset) + mw - es * 0.5)),
        SafetyOffset::Yes);
    const ExPolygons top_area =
        clip_diff_expolygons(first_fill_clip, inner_part, SafetyOffset::Yes);
    top_fills = clip_union_expolygons(top_fills, top_area);

    const ConfigOptionFloatOrPercent& infill = region_config->sparse_infill_line_width;
    double infill_width = infill.percent ? nozzle * infill.value / 100 : infill.value;
    if (infill_width == 0)
        infill_width = Flow::default_extrusion_width(LineRole::SparseInfill, float(nozzle));
    fill_clip = offset_to_expolygons(outline, float(es * 0.5 - infill_width * 0.5 / mm_per_unit));

    non_top = clip_intersect_expolygons(inner_part, outline);
    if (region_config->gap_infill_speed.value > 0)
        non_top = clip_union_expolygons(non_top, gap);
}

} // namespace Plyvex

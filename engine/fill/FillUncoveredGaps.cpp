#include "engine/config/static/PrintObjectConfig.hpp"
#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/fill/Fill.hpp"
#include "engine/fill/GapFillMemo.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"
#include "engine/utils/FreeHeapRelease.hpp"
#include "engine/utils/WholeParallel.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace Plyvex {

namespace {

bool gap_fill_wanted(const PrintObjectConfig* config, const Surface& surface) {
    if (!config)
        return false;
    const GapFillTarget target = config->gap_fill_target.value;
    if (target == gftNowhere)
        return false;
    return surface.surface_type != SurfaceType::InternalSolid || target == gftEverywhere;
}

// Bridges and overhangs keep even their shortest gap lines.
bool keeps_short_gap_lines(ExtrusionRole role) {
    return role == ExtrusionRole::OverhangWall || role == ExtrusionRole::Bridge ||
           role == ExtrusionRole::InternalBridge;
}

// A gap fill whose covered outlines have this many points or more leaves a
// hundred kilobytes or more of clipping scratch free in the worker's heap
// arena. On eight threads the large solid layers run side by side and those
// holes stayed resident through the pass's peak, so their pages go back at
// once. Smaller scratch is reused by the worker's next layers; handing the
// pages back after every gap fill slowed the elephant's pass by a sixth.
constexpr size_t heap_release_points = 512;

// Thin gaps from this many on have their centre lines worked out side by side: on the lever's
// skins (330-370 gaps) that was two fifths of the gap fill, and the skins' fill paces the fill
// pass on several threads. The skins of the elephant or the bunny have a few dozen at the most.
constexpr size_t side_by_side_gaps = 128;

size_t point_count(const Polygons& rings) {
    size_t points = 0;
    for (const Polygon& ring : rings)
        points += ring.points.size();
    return points;
}

// The gap fill lines: where an opening by a whole spacing removes something
// from the part of the no-overlap outlines left uncovered, that part is too
// thin for the pattern. Lines shorter than `shortest` (mm) go.
ThickPolylines gap_fill_lines(const Polygons& covered_outlines, const ExPolygons& no_overlap_areas,
                              int32_t spacing, double shortest) {
    ThickPolylines lines;
    const ExPolygons covered = clip_union_expolygons(covered_outlines, ops::FillRule::NonZero);
    ExPolygons gaps = clip_diff_expolygons(no_overlap_areas, covered);
    if (!no_overlap_areas.empty())
        gaps = clip_intersect_expolygons(gaps, no_overlap_areas);
    if (gaps.empty())
        return lines;

    const auto s = double(spacing);
    const double min_width = s * 0.2 * 0.6;
    const double max_width = 2. * s;
    const ExPolygons wide = offset_twice_expolygons(gaps, float(-s), float(s + 10.));
    const ExPolygons narrow =
        offset_twice_expolygons(gaps, float(-min_width / 2.), float(min_width / 2.));
    const ExPolygons thin_gaps = clip_diff_expolygons(narrow, wide);
    if (thin_gaps.empty())
        return lines;

    Points starts;
    starts.reserve(thin_gaps.size());
    for (const ExPolygon& gap : thin_gaps)
        starts.push_back(gap.contour.points.empty() ? Point() : gap.contour.points.front());
    // The thin gaps' centre lines, kept in the chained order; many of them side by side.
    const auto order = order_points_by_chaining(starts);
    std::vector<ThickPolylines> pieces(order.size());
    const auto centre_lines = [&](size_t k) {
        for (const ExPolygon& simple : thin_gaps[order[k]].simplify(1250.))
            simple.thick_centerlines(min_width, max_width, pieces[k]);
    };
    if (order.size() >= side_by_side_gaps)
        parallel_for_whole(size_t(0), order.size(), centre_lines);
    else
        for (size_t k = 0; k < order.size(); ++k)
            centre_lines(k);
    for (ThickPolylines& piece : pieces)
        append_thick_polylines_moving(lines, std::move(piece));
    std::erase_if(lines, [shortest](const ThickPolyline& line) {
        return line.total_length() * mm_per_unit < shortest;
    });
    return lines;
}

} // namespace

void Fill::fill_uncovered_gaps(const Surface& surface, const InfillParams& params,
                               ExtrusionEntityCollection& collection) const {
    // Sparse patterns leave their gaps open by design.
    if (!gap_fill_wanted(object_config, surface) || params.density < 1.f)
        return;
    Polygons covered_outlines;
    collection.covered_area_by_spacing(covered_outlines, 10.f);
    const auto spacing = int32_t(params.flow.spacing() / mm_per_unit);
    const double shortest = !keeps_short_gap_lines(params.role) && params.region_config
                                ? params.region_config->filter_out_gap_fill.value
                                : -std::numeric_limits<double>::infinity();
    const std::shared_ptr<const ThickPolylines> lines = GapFillMemo::shared().find_or_make(
        std::move(covered_outlines), no_overlap_areas, spacing, shortest,
        [&](const Polygons& covered) {
            ThickPolylines made = gap_fill_lines(covered, no_overlap_areas, spacing, shortest);
            if (point_count(covered) >= heap_release_points)
                release_free_heap();
            return made;
        });
    if (!lines->empty())
        thick_polylines_to_extrusions(*lines, ExtrusionRole::GapInfill, params.flow,
                                      collection.entities);
}

} // namespace Plyvex

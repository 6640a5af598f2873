/*
 * Fills surfaces with parallel scan lines, either as one linked family or as several overlaid
 * sweeps. The first way works on a region turned so that the lines are vertical: it cuts the
 * lines, links their ends along the contours, walks the links and turns the paths back. The second
 * divides the density among the sweeps, collects their strokes and joins them along the boundary.
 * The generate_paths overrides choose between the two and set angles, shifts and flags; the
 * support base has its own shorter sequence.
 */
#include "engine/fill/FillRectilinear.hpp"

#include "engine/config/static/PrintRegionConfig.hpp"
#include "engine/fill/AiInfillRefinement.hpp"
#include "engine/fill/MonotoneBlocks.hpp"
#include "engine/fill/ScanGraph.hpp"
#include "engine/fill/ScanLines.hpp"
#include "engine/fill/SweepRegionMemo.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/order/OrderingOperations.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace Plyvex {

namespace {

constexpr float half_pi = 1.5707964f;
constexpr float third_pi = 1.0471976f;
constexpr float two_thirds_pi = 2.0943952f;

// Sparse infill of a region that asks for the deep interior to be thinned.
bool wants_deep_interior_thinning(const InfillParams& params) {
    return params.region_config != nullptr && params.region_config->ai_infill.value &&
           params.role == ExtrusionRole::SparseInfill;
}

} // namespace

void FillRectilinear::fill_by_scan_lines(const Surface& surface, const InfillParams& params,
                                         float angle_base, float pattern_shift, Polylines& out) {
    // Returns before a region is looked up or built when the density gives no usable line
    // distance.
    if (scan_line_distance(spacing, params.density) == 0)
        return;
    // The temporary shared pointer lives until the call returns and keeps the region alive for it.
    fill_scan_line_region(*scan_line_region(surface, angle_base), surface, params, angle_base,
                          pattern_shift, out);
}

std::shared_ptr<const OffsetSweepRegion> FillRectilinear::scan_line_region(const Surface& surface,
                                                                           float angle_base) const {
    // fill_scan_line_region computes this angle again to turn its paths back, so both calls need
    // the same surface and angle_base.
    const float angle = direction_for_surface(surface).first + angle_base;
    // Both offsets are measured from the surface's contour. With a spacing of 0.4 mm and an
    // overlap of 0.1 mm the first is +0.08 mm and the second is -0.1 mm.
    const auto offset1 = int32_t(float((overlap - 0.050000011920928955 * spacing) / mm_per_unit));
    const auto offset2 = int32_t(float((overlap - 0.5 * spacing) / mm_per_unit));
    return SweepRegionMemo::shared().find_or_make(surface.expolygon, -angle, offset1, offset2);
}

void FillRectilinear::fill_scan_line_region(const OffsetSweepRegion& region, const Surface& surface,
                                            const InfillParams& params, float angle_base,
                                            float pattern_shift, Polylines& out) {
    const FillDirection direction = direction_for_surface(surface);
    const float angle = direction.first + angle_base;
    int32_t distance = scan_line_distance(spacing, params.density);
    if (distance == 0 || region.inner_count == 0)
        return;

    const BoundingBox box = region.source.contour.extents();
    int64_t min_x = box.min.x;
    const bool solid = params.density > 0.9999f;
    // A solid fill adjusts the distance to the region's width and stores the result in spacing, so
    // the object's spacing differs after the call. The width is capped because
    // fit_spacing_to_width takes 32 bits.
    if (solid && !params.keep_spacing) {
        const int64_t width = int64_t(box.max.x) - box.min.x;
        distance = fit_spacing_to_width(int32_t(std::min<int64_t>(width, INT32_MAX)), distance);
        spacing = distance * mm_per_unit;
    } else {
        // Otherwise the lines sit on a grid tied to the reference point, which must first be
        // turned into the region's frame. min_x can only move left from the box, so the region's
        // left edge stays covered.
        Point reference = direction.second;
        point_rotate_cos_sin(reference, std::cos(-double(angle)), std::sin(-double(angle)));
        const int64_t reference_x =
            int64_t(reference.x) - scan_shift_units(pattern_shift, distance);
        min_x = std::min(min_x, align_to_grid(box.min.x, reference_x, distance));
    }
    // Rounded up: a width of 1050 at a distance of 100 gives 11 lines. Solid fills start about
    // half a distance inside, at 250 units for a distance of 400.
    const int64_t count = (int64_t(box.max.x) - min_x + distance - 1) / distance;
    const int64_t x0 = min_x + (solid ? (distance + 100) / 2 : 0);
    // The positions are computed in 64 bits, and the last line must still fit a 32-bit coordinate
    // before the cast below.
    if (count <= 0 || x0 < INT32_MIN || x0 + (count - 1) * distance > INT32_MAX)
        return;

    ScanLines lines = cut_scan_lines(region, size_t(count), int32_t(x0), distance);
    link_crossings_along_contours(region, lines, params, max_link_length);
    const size_t first = out.size();
    if (params.monotonic) {
        // The order matters: pinched spans are split before blocks are built from the lines, and
        // the blocks are linked before an order is sought. With no blocks the steps stay empty.
        split_pinched_spans(lines);
        MonotoneBlocks blocks = build_monotone_blocks(lines);
        link_monotone_blocks(blocks, region, lines);
        BlockSteps steps;
        if (!blocks.empty()) {
            // A fresh engine with its default seed: the same surface always
            // gets the same order.
            std::mt19937_64 rng;
            steps = order_monotone_blocks(blocks, region, lines, rng);
        }
        polylines_from_block_steps(steps, blocks, region, lines, out);
    } else {
        trace_scan_graph(region, lines, out);
    }

    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    // Only paths added by this call are turned. Rounding to whole units can make neighbouring
    // points equal, so repeats are removed after the rotation.
    for (size_t i = first; i < out.size(); ++i) {
        out[i].rotate_by(c, s);
        out[i].drop_repeated_points();
    }
    if (out.size() > first && wants_deep_interior_thinning(params))
        refine_ai_infill(region, lines, BoundingBox(Point(int32_t(min_x), box.min.y), box.max),
                         double(angle), distance, out, first);
}

void FillRectilinear::fill_by_sweeps(const Surface& surface, InfillParams& params,
                                     std::span<const SweepSpec> sweeps, Polylines& out) const {
    // Changes the caller's params, and the join below sees the reduced value too. A density of 0.3
    // over three sweeps leaves 0.1 for each, so together they lay down the requested amount.
    params.density = float(double(params.density) / double(sweeps.size()));
    const auto offset = int32_t(float((overlap - 0.5 * spacing) / mm_per_unit));
    // The region is fetched unturned, once for all sweeps; each sweep makes its own turned copy
    // from it.
    const std::shared_ptr<const OffsetSweepRegion> shared_region =
        SweepRegionMemo::shared().find_or_make(surface.expolygon, 0.f, offset, 0);
    const OffsetSweepRegion& region = *shared_region;
    if (region.contour_count == 0)
        return;
    const int32_t distance = scan_line_distance(spacing, params.density);
    if (distance == 0)
        return;
    const auto margin = int32_t(spacing / mm_per_unit) + 100;
    const FillDirection direction = direction_for_surface(surface);

    Polylines strokes;
    std::vector<size_t> sweep_ends;
    for (const SweepSpec& sweep : sweeps) {
        const float angle = direction.first + sweep.angle_base;
        Point reference = direction.second;
        point_rotate_cos_sin(reference, std::cos(-double(angle)), std::sin(-double(angle)));
        const OffsetSweepRegion turned(region, -angle);
        // The angle is passed along because the strokes of all sweeps are joined below against
        // region.outer, which is not turned.
        emit_scan_lines(turned, reference, angle, margin, distance,
                        scan_shift_units(sweep.pattern_shift, distance), strokes);
        // Running totals: sweep k owns the strokes from the previous entry up to this one.
        sweep_ends.push_back(strokes.size());
    }
    // The plan needs the strokes still grouped by sweep, so it is made before they are chained or
    // joined, and applied to the finished paths at the end. It covers two-sweep patterns with at
    // least five strokes, some of them from the second sweep.
    std::optional<AiInfillPlan> thinning;
    if (wants_deep_interior_thinning(params) && sweeps.size() == 2 &&
        sweep_ends[1] > sweep_ends[0] && strokes.size() >= 5)
        thinning = plan_ai_grid_infill(strokes, sweep_ends, region, distance);

    const size_t first = out.size();
    if (params.joins_disabled() || strokes.size() < 2) {
        if (strokes.size() >= 2)
            strokes = order_polylines_by_chaining(std::move(strokes));
        out.insert(out.end(), std::make_move_iterator(strokes.begin()),
                   std::make_move_iterator(strokes.end()));
    } else {
        join_infill_ends(std::move(strokes), region.outer, surface.expolygon.contour.extents(), out,
                         spacing, params);
    }
    if (thinning)
        apply_ai_cuts(*thinning, true, out, first);
}

Polylines FillRectilinear::generate_paths(const Surface& surface, const InfillParams& params) {
    Polylines out;
    fill_by_scan_lines(surface, params, 0.f, 0.f, out);
    return out;
}

Polylines FillMonotonic::generate_paths(const Surface& surface, const InfillParams& params) {
    InfillParams monotonic = params;
    monotonic.monotonic = true;
    Polylines out;
    fill_by_scan_lines(surface, monotonic, 0.f, 0.f, out);
    return out;
}

Polylines FillMonotonicLines::generate_paths(const Surface& surface, const InfillParams& params) {
    InfillParams monotonic = params;
    monotonic.monotonic = true;
    // Differs from FillMonotonic only in this zero maximum anchor length.
    monotonic.anchor_length_max = 0.f;
    Polylines out;
    fill_by_scan_lines(surface, monotonic, 0.f, 0.f, out);
    return out;
}

Polylines FillGrid::generate_paths(const Surface& surface, const InfillParams& params) {
    // fill_by_sweeps divides the density in place, so it gets a copy and the caller's params stay
    // as they were.
    InfillParams copy = params;
    const std::array<SweepSpec, 2> sweeps{{{0.f, 0.f}, {half_pi, 0.f}}};
    Polylines out;
    fill_by_sweeps(surface, copy, sweeps, out);
    // Every other layer runs the other way (no layer counts as odd).
    if ((layer_id & 1) != 0)
        for (Polyline& p : out)
            std::reverse(p.points.begin(), p.points.end());
    return out;
}

Polylines FillTriangles::generate_paths(const Surface& surface, const InfillParams& params) {
    InfillParams copy = params;
    const std::array<SweepSpec, 3> sweeps{{{0.f, 0.f}, {third_pi, 0.f}, {two_thirds_pi, 0.f}}};
    Polylines out;
    fill_by_sweeps(surface, copy, sweeps, out);
    return out;
}

Polylines FillStars::generate_paths(const Surface& surface, const InfillParams& params) {
    InfillParams copy = params;
    // The third sweep moves by one and a half line distances, so that it
    // misses the crossings of the other two.
    const auto shift = float(spacing * 1.5 / double(params.density));
    // The shift uses the density before it is divided by three. At a spacing of 0.4 and a density
    // of 0.3 it is 2, while the lines of one sweep are 0.4 / 0.1 = 4 apart, so the third sweep
    // runs midway.
    const std::array<SweepSpec, 3> sweeps{{{0.f, 0.f}, {third_pi, 0.f}, {two_thirds_pi, shift}}};
    Polylines out;
    fill_by_sweeps(surface, copy, sweeps, out);
    return out;
}

Polylines FillCubic::generate_paths(const Surface& surface, const InfillParams& params) {
    InfillParams copy = params;
    // The sweeps move with the height, so the layers stack into cubes.
    const auto shift = float(std::sqrt(0.5) * z);
    // The middle sweep takes the opposite sign because a shift of -s at 60 degrees equals +s at
    // 240: the three families then move in directions 120 degrees apart. At a height of 10 each
    // has moved by about 7.07.
    const std::array<SweepSpec, 3> sweeps{
        {{0.f, shift}, {third_pi, -shift}, {two_thirds_pi, shift}}};
    Polylines out;
    fill_by_sweeps(surface, copy, sweeps, out);
    return out;
}

Polylines FillSupportBase::generate_paths(const Surface& surface, const InfillParams& params) {
    Polylines out;
    const FillDirection direction = direction_for_surface(surface);
    const float angle = direction.first;
    const auto offset = int32_t(float((overlap - 0.5 * spacing) / mm_per_unit));
    const std::shared_ptr<const OffsetSweepRegion> shared_region =
        SweepRegionMemo::shared().find_or_make(surface.expolygon, -angle, offset, 0);
    const OffsetSweepRegion& region = *shared_region;
    if (region.contour_count == 0)
        return out;
    const int32_t distance = scan_line_distance(spacing, params.density);
    if (distance == 0)
        return out;
    Point reference = direction.second;
    point_rotate_cos_sin(reference, std::cos(-double(angle)), std::sin(-double(angle)));
    Polylines lines;
    // The region is already turned, so the lines are emitted with angle 0 and no margin, joined in
    // that frame and turned back only at the end. The extents passed to the join are therefore
    // taken from region.outer, not from the surface.
    emit_scan_lines(region, reference, 0., 0, distance, 0, lines);
    join_support_base_lines(std::move(lines), region.outer, extents_of_polygons(region.outer), out,
                            spacing, params);
    const double c = double(std::cos(angle));
    const double s = double(std::sin(angle));
    for (Polyline& p : out)
        p.rotate_by(c, s);
    return out;
}

} // namespace Plyvex

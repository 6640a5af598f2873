/*
 * Applies the XY size and elephant-foot corrections to the region slices of a range of layers,
 * then refreshes what is derived from them. A layer with one region is corrected directly. With
 * several regions the correction is worked out on their union and then cut back into each region,
 * so that inner borders between regions are not treated as outer walls. compensate_layer_size ends
 * each layer by rebuilding its islands; compute_island_boxes reads those islands and copies the
 * slices, so it has to run afterwards for the same layers. Both write only to layers of their
 * range and check for cancellation before each one.
 */
#include "engine/print/LayerSliceFinishing.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/slicing/ElephantFootCompensation.hpp"
#include "engine/slicing/SurfaceLists.hpp"

#include <algorithm>
#include <utility>

namespace Plyvex {
namespace {

// Growth first, then shrink, each only when some delta asks for it.
ExPolygons compensate_both_ways(ExPolygons slices, float contour_delta, float hole_delta) {
    // Mixed signs take two passes: contour +50 with hole -30 runs as (50, 0) and then (0, -30).
    if (contour_delta > 0 || hole_delta > 0)
        slices = compensate_contours_and_holes(std::max(contour_delta, 0.f),
                                               std::max(hole_delta, 0.f), slices);
    if (contour_delta < 0 || hole_delta < 0)
        slices = compensate_contours_and_holes(std::min(contour_delta, 0.f),
                                               std::min(hole_delta, 0.f), slices);
    return slices;
}

// Replaces whatever surfaces the region had; their earlier types are lost, since everything
// becomes Internal.
void set_slices(RegionLayer& region, ExPolygons&& slices) {
    region.slices.surfaces.clear();
    surfaces_append_moved(region.slices.surfaces, std::move(slices), SurfaceType::Internal);
}

// The XY deltas come first, so the elephant-foot shrink works on the corrected outline. With no
// shrink and both deltas 0 the surfaces stay untouched, and before_elephant is written only when
// there is a shrink.
void compensate_single_region(RegionLayer& region, float xy_hole_delta, float xy_contour_delta,
                              float elephant, ExPolygons* before_elephant) {
    if (elephant > 0) {
        ExPolygons slices = compensate_both_ways(surfaces_take_expolygons(region.slices.surfaces),
                                                 xy_contour_delta, xy_hole_delta);
        if (before_elephant != nullptr)
            *before_elephant = slices;
        // The factor 1e-6 turns scaled units back into millimetres: 150000 becomes 0.15.
        set_slices(region, clip_union_expolygons(compensate_elephant_foot(
                               slices, region.flow(FlowRole::OuterWall), elephant * 1e-6)));
    } else if (xy_contour_delta != 0 || xy_hole_delta != 0) {
        set_slices(region, compensate_both_ways(surfaces_take_expolygons(region.slices.surfaces),
                                                xy_contour_delta, xy_hole_delta));
    }
}

// Growth is settled per region first, then all shrinking is gathered into one trim area that every
// region is intersected with. Expects at least one region, because the shrink takes its wall flow
// from the first.
void compensate_regions(Layer& layer, float slice_closing_radius, float xy_hole_delta,
                        float xy_contour_delta, float elephant, ExPolygons* before_elephant) {
    const float hi = std::max(xy_hole_delta, xy_contour_delta);
    const float lo = std::min(xy_hole_delta, xy_contour_delta);
    if (hi > 0) {
        const ExPolygons grown = compensate_contours_and_holes(std::max(xy_contour_delta, 0.f),
                                                               std::max(xy_hole_delta, 0.f),
                                                               layer.union_of_region_slices(100.f));
        // Earlier regions keep what grown regions would share.
        ExPolygons taken;
        // Each region is offset by the larger delta, which may be too much for contours or holes,
        // and the intersection with the jointly compensated union cuts it back to the right limit.
        for (size_t r = 0; r < layer.layer_regions.size(); ++r) {
            RegionLayer& region = *layer.layer_regions[r];
            ExPolygons slices =
                clip_intersect_expolygons(offset_polygons(region.slices.surfaces, hi), grown);
            if (r > 0)
                slices = clip_diff_expolygons(slices, taken);
            // The last region has no successor, so its slices need not be remembered.
            if (r + 1 < layer.layer_regions.size())
                taken.insert(taken.end(), slices.begin(), slices.end());
            set_slices(region, std::move(slices));
        }
    }
    if (!(lo < 0 || elephant > 0))
        return;
    ExPolygons trim;
    if (elephant > 0) {
        // The regions joined with the gaps the slicer would close.
        const float gap = 1.5f * slice_closing_radius;
        // Growing by the gap and shrinking back closes slits between regions up to twice the gap
        // wide: a closing radius of 1000 gives a gap of 1500 and closes slits up to about 3000.
        // Otherwise the foot would also be shrunk along those slits.
        ExPolygons merged = offset_to_expolygons(layer.union_of_region_slices(gap), -gap);
        if (before_elephant != nullptr)
            *before_elephant = merged;
        trim = compensate_elephant_foot(
            merged, layer.layer_regions.front()->flow(FlowRole::OuterWall), elephant * 1e-6);
    } else {
        trim = layer.union_of_region_slices(100.f);
    }
    if (lo < 0)
        trim = compensate_contours_and_holes(std::min(xy_contour_delta, 0.f),
                                             std::min(xy_hole_delta, 0.f), trim);
    // An intersection can only remove area, so regions that did not overlap before still do not.
    for (RegionLayer* region : layer.layer_regions)
        set_slices(*region, clip_intersect_expolygons(region->slices.surfaces, trim));
}

} // namespace

// Each expolygon is handled alone so that its enlarged holes cut only its own contour; an island
// lying inside another's hole is left whole. The final union merges islands that grew into each
// other.
ExPolygons compensate_contours_and_holes(double contour_delta, double hole_delta,
                                         const ExPolygons& expolygons) {
    ExPolygons out;
    for (const ExPolygon& expolygon : expolygons) {
        Polygons holes;
        for (const Polygon& hole : expolygon.holes) {
            Polygons pieces;
            // A hole may split into several pieces or vanish when it is shrunk; with no pieces
            // left it is simply filled.
            if (hole_delta != 0)
                pieces = offset_polygons(hole, float(-hole_delta));
            else
                pieces.push_back(hole);
            for (Polygon& piece : pieces) {
                // Holes are stored clockwise; turned around, they count as solid areas that can be
                // united and subtracted.
                piece.orient_counter_clockwise();
                holes.push_back(std::move(piece));
            }
        }
        Polygons contours;
        if (contour_delta != 0) {
            contours = offset_polygons(expolygon.contour, float(contour_delta));
            if (contours.empty())
                continue;
        } else {
            contours.push_back(expolygon.contour);
        }
        ExPolygons piece = clip_diff_expolygons(clip_union(contours), clip_union(holes));
        append_expolygons_moving(out, piece);
    }
    return clip_union_expolygons(out);
}

// A delta of 300 over 3 layers gives 300, 200 and 100 for layers 0 to 2, and 0 from layer 3 on. A
// layer count below 1 counts as 1, and a delta that is not positive gives 0.
float elephant_foot_delta_of_layer(float elephant_delta, int layers, size_t i) {
    const int n = std::max(layers, 1);
    if (!(elephant_delta > 0) || i >= size_t(n))
        return 0.f;
    return elephant_delta - (elephant_delta / float(n)) * float(i);
}

void compensate_layer_size(PrintObject& object, float xy_hole_delta, float xy_contour_delta,
                           float elephant_delta, std::vector<ExPolygons>& first_layer_slices,
                           size_t begin, size_t end) {
    const PrintObjectConfig& config = object.config();
    // The setting is in millimetres; dividing by 1e-6 gives scaled units, the same as the deltas
    // passed in.
    const float closing_radius = float(config.slice_closing_radius.value / 1e-6);
    for (size_t i = begin; i < end; ++i) {
        object.print()->raise_if_canceled();
        Layer& layer = *object.layers()[i];
        const float elephant = elephant_foot_delta_of_layer(
            elephant_delta, config.elefant_foot_compensation_layers.value, i);
        // The vector is never resized here, so disjoint layer ranges write to disjoint entries;
        // layers beyond its end just get no copy.
        ExPolygons* before = i < first_layer_slices.size() ? &first_layer_slices[i] : nullptr;
        if (layer.layer_regions.size() == 1)
            compensate_single_region(*layer.layer_regions.front(), xy_hole_delta, xy_contour_delta,
                                     elephant, before);
        else if (!layer.layer_regions.empty())
            compensate_regions(layer, closing_radius, xy_hole_delta, xy_contour_delta, elephant,
                               before);
        // Done even for layers where no delta applied, so the islands always match the current
        // slices.
        layer.build_islands();
    }
}

void compute_island_boxes(PrintObject& object, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        object.print()->raise_if_canceled();
        Layer& layer = *object.layers()[i];
        // Cleared first, so that a repeated run keeps the boxes index-aligned with the islands.
        layer.sliced_bboxes.clear();
        layer.sliced_bboxes.reserve(layer.sliced_polygons.size());
        for (const ExPolygon& island : layer.sliced_polygons)
            layer.sliced_bboxes.push_back(extents_of_expolygon(island));
        layer.keep_raw_region_slices();
    }
}

} // namespace Plyvex

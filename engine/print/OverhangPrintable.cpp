/*
 * Widens lower layers so that the layers above rest on them within a set angle, working from the
 * top down so that material added to one layer is in turn carried by the next. The upper layer's
 * outline, shrunk by the distance the angle allows, is what the lower layer has to cover. That
 * area is united region by region with the lower layer's slices, which are rewritten in place.
 */
#include "engine/print/OverhangPrintable.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/PrintRegion.hpp"
#include "engine/slicing/SurfaceLists.hpp"
#include "engine/utils/LogLine.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace Plyvex {
namespace {

bool region_widens(const RegionLayer* region) {
    return region != nullptr && region->region().config().make_overhang_printable.value;
}

// Holes of the lower layer smaller than `max_area` that the upper layer
// covers completely are taken out of the upper layer, so they stay open.
void keep_bridged_holes_open(const Layer& lower, float max_area, ExPolygons& upper) {
    for (const ExPolygon& region : lower.union_of_region_slices(100.f))
        for (const Polygon& hole : region.holes) {
            // Strictly smaller: a hole of exactly the set area is treated like a larger one. The
            // absolute value is needed because the sign of the area depends on the winding.
            if (!(std::abs(hole.signed_area()) < max_area))
                continue;
            ExPolygon area(hole);
            area.contour.orient_counter_clockwise();
            // The hole counts as covered when its overlap with the upper layer equals the hole
            // itself; a hole covered in part leaves `upper` unchanged.
            const ExPolygons covered = clip_intersect_expolygons(upper, ExPolygons{area});
            if (!covered.empty() && clip_xor_expolygons(covered, ExPolygons{area}).empty())
                upper = clip_diff_expolygons(upper, ExPolygons{area});
        }
}

} // namespace

void make_overhang_printable(PrintObject& object) {
    log_line_printf("Make overhang printable...");
    const PrintObjectConfig& config = object.config();
    LayerPtrs& layers = object.layers();
    const double angle = config.make_overhang_printable_angle.value;
    if (layers.empty() || angle == 90.)
        return;
    const double theta = angle * std::numbers::pi / 180.;
    const double tan_angle = std::tan(theta);
    const double hole_size = config.make_overhang_printable_hole_size.value;
    const double layer_height = config.layer_height.value;
    // At 0.2 mm layer height and 55 degrees a layer may reach about 0.29 mm past the one below. At
    // 90 degrees the tangent has no bound, which is why that angle returns earlier.
    const double max_distance = layer_height * tan_angle;
    const float max_hole_area = float(hole_size / 1e-6 / 1e-6);
    LogLine() << "angle " << theta << " maxHoleArea " << hole_size << " tan_angle " << tan_angle;
    LogLine() << "layer_thickness " << layer_height << " max_dist_from_lower_layer "
              << max_distance;

    const Print& print = *object.print();
    // Starts at the second layer from the top, as the top one has nothing above it to carry.
    for (size_t i = layers.size() - 1; i-- > 0;) {
        print.raise_if_canceled();
        Layer& lower = *layers[i];
        const Layer* upper = lower.upper_layer;
        if (upper == nullptr || upper->has_no_slices())
            continue;
        bool widens = false;
        for (const RegionLayer* region : lower.layer_regions)
            widens |= region_widens(region) && !region->slices.surfaces.empty();
        if (!widens)
            continue;
        ExPolygons supported = upper->union_of_region_slices(100.f);
        if (max_hole_area > 0)
            keep_bridged_holes_open(lower, max_hole_area, supported);
        supported = offset_to_expolygons(supported, -float(max_distance / 1e-6));
        const size_t regions = std::min(lower.layer_regions.size(), upper->layer_regions.size());
        for (size_t r = 0; r < regions; ++r) {
            if (!region_widens(upper->layer_regions[r]))
                continue;
            ExPolygons added =
                clip_intersect_expolygons(upper->layer_regions[r]->slices.surfaces, supported);
            if (lower.layer_regions[r] == nullptr)
                continue;
            RegionLayer& below = *lower.layer_regions[r];
            // The old areas are taken out for the union and everything goes back as Internal,
            // whatever surface type it had.
            ExPolygons merged =
                clip_union_expolygons(surfaces_take_expolygons(below.slices.surfaces), added);
            surfaces_append_moved(below.slices.surfaces, std::move(merged), SurfaceType::Internal);
        }
    }
}

} // namespace Plyvex

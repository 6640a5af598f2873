/*
 * Turns one surface into extrusions. generate_extrusions asks for plain or variable-width lines;
 * either generator offsets the surface, picks one direction for all resulting regions and hands
 * each region to the virtual pattern engine, which appends to a common list. The lines then become
 * entities of a single collection, with gap fill added last. The base engines draw nothing, so
 * lines come only from overrides. The spacing member is shared state: engines may change it, and
 * the flow is worked out from it afterwards.
 */
#include "engine/fill/Fill.hpp"

#include "engine/fill/PolylinePaths.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/slicing/ExtrusionEntityCollection.hpp"
#include "engine/slicing/ThickPolylineExtrusion.hpp"
#include "engine/utils/Exception.hpp"

#include <scrivo/KVLog.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>

namespace Plyvex {

namespace {

// A zero spacing would never advance a pattern, and a surface spanning no
// layers has no layer step: neither gets lines.
bool can_fill(double spacing, const Surface& surface) {
    return spacing > 0 && surface.thickness_layers > 0;
}

// The surface shrunk by half a spacing and grown by the overlap.
ExPolygons regions_to_fill(const Surface& surface, double spacing, double overlap) {
    // The outline moves by overlap minus half the spacing: spacing 0.4 and overlap 0.1 shrink it
    // by 0.1 mm, while an overlap above half the spacing grows it.
    return offset_to_expolygons(surface.expolygon, float((overlap - 0.5 * spacing) / mm_per_unit));
}

} // namespace

void throw_pattern_not_built(const char* pattern) {
    throw RuntimeError("Infill pattern \"" + std::string(pattern) + "\" is not implemented");
}

Polylines Fill::generate_paths(const Surface& surface, const InfillParams& params) {
    Polylines out;
    if (!can_fill(spacing, surface))
        return out;
    const FillDirection direction = direction_for_surface(surface);
    for (ExPolygon& region : regions_to_fill(surface, spacing, overlap))
        fill_region(params, surface.thickness_layers, direction, std::move(region), out);
    return out;
}

ThickPolylines Fill::generate_variable_width_paths(const Surface& surface,
                                                   const InfillParams& params) {
    ThickPolylines out;
    if (!can_fill(spacing, surface))
        return out;
    const FillDirection direction = direction_for_surface(surface);
    for (ExPolygon& region : regions_to_fill(surface, spacing, overlap))
        fill_region_variable_width(params, surface.thickness_layers, direction, std::move(region),
                                   out);
    return out;
}

void Fill::generate_extrusions(const Surface& surface, const InfillParams& params,
                               ExtrusionEntitiesPtr& out) {
    if (!can_fill(spacing, surface))
        return;
    Polylines polylines;
    ThickPolylines thick_polylines;
    try {
        if (params.variable_width)
            thick_polylines = generate_variable_width_paths(surface, params);
        else
            polylines = generate_paths(surface, params);
    } catch (const InfillFailedException&) {
        // The failure ends here: with both lists empty the return below leaves out untouched.
        polylines.clear();
        thick_polylines.clear();
    }
    // Returning before the collection exists keeps empty collections out of the result, and skips
    // the gap fill as well.
    if (polylines.empty() && thick_polylines.empty())
        return;

    // With internal_flow set, plain lines keep these values as given. Thick lines do not use them
    // and take the flow at the current spacing in either case.
    double mm3_per_mm = params.flow.mm3_per_mm();
    float width = params.flow.width();
    if (!params.internal_flow) {
        // The pattern may have changed the spacing; the width follows it.
        const Flow fitted = params.flow.with_spacing(float(spacing));
        mm3_per_mm = fitted.mm3_per_mm();
        width = fitted.width();
    }

    // The pointer is released only after push_back has succeeded; if growing the vector throws,
    // the collection is still freed here.
    auto owned = std::make_unique<ExtrusionEntityCollection>();
    ExtrusionEntityCollection& collection = *owned;
    out.push_back(owned.get());
    owned.release();
    collection.no_sort = keeps_path_order();

    if (!thick_polylines.empty())
        thick_polylines_to_extrusions(thick_polylines, params.role,
                                      params.flow.with_spacing(float(spacing)),
                                      collection.entities);
    else
        append_polylines_as_paths(collection.entities, std::move(polylines), params.role,
                                  mm3_per_mm, width, params.flow.height(), true);
    // Runs before the gap fill is added, so this loop marks only the pattern's own entities.
    if (!params.reversible)
        for (ExtrusionEntity* entity : collection.entities)
            entity->forbid_reverse();

    fill_uncovered_gaps(surface, params, collection);
}

void Fill::fill_region_variable_width(const InfillParams&, unsigned int, const FillDirection&,
                                      ExPolygon, ThickPolylines&) {}

void Fill::fill_region(const InfillParams&, unsigned int, const FillDirection&, ExPolygon,
                       Polylines&) {}

float Fill::layer_angle_step(size_t index) const {
    return index % 2 == 1 ? float(std::numbers::pi / 2.) : 0.f;
}

FillDirection Fill::direction_for_surface(const Surface& surface) const {
    float out_angle = angle;
    if (out_angle == undefined_angle) {
        scrivo::KVLog::Instance().debug("Using undefined infill angle");
        out_angle = 0.f;
    }
    // The default box has its maximum below its minimum and fails this test; the surface's own
    // centre then serves, and lines of different layers share no common reference.
    const bool frame_usable = bounding_box.defined && bounding_box.min.x < bounding_box.max.x &&
                              bounding_box.min.y < bounding_box.max.y;
    const Point reference =
        frame_usable ? bounding_box.midpoint() : surface.expolygon.contour.extents().midpoint();
    // A bridge angle replaces the configured angle and takes no layer turn. Otherwise the step
    // counts whole surface thicknesses: with thickness_layers 2, layers 4 and 5 give step 2 and no
    // turn, layers 6 and 7 give step 3 and a quarter turn.
    if (surface.bridge_angle >= 0)
        out_angle = float(surface.bridge_angle);
    else if (layer_id != no_layer && surface.thickness_layers > 0)
        out_angle += layer_angle_step(size_t(layer_id / surface.thickness_layers));
    return {out_angle + float(std::numbers::pi / 2.), reference};
}

int32_t Fill::fit_spacing_to_width(int32_t width, int32_t distance) {
    if (distance <= 0)
        return distance;
    const double w = double(width) - 0.0001;
    // Whole distances that fit the width: width 1000 and distance 300 give n = 3 and d = 333. When
    // none fits, n is 0 and the distance stays as it is, which also avoids dividing by zero.
    const int32_t n = int32_t(w / distance);
    const int32_t d = n != 0 ? int32_t(w / n) : distance;
    // Caps the stretch: width 500 and distance 300 give d = 499, a ratio of 1.66, so 360 is
    // returned.
    if (double(d) / distance > 1.2)
        return int32_t(std::floor(distance * 1.2 + 0.5));
    return d;
}

} // namespace Plyvex

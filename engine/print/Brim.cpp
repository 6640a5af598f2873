/*
 * Turns the brim areas found by `compute_brim_areas` into printable loops and records how far each
 * object reaches on the first layer. `build_brims` drives it: it gets the areas per object, sets
 * each object's box, then hands out the islands and the loops. Areas and boxes are plate-relative,
 * while islands and loops are moved by the plate origin, so the shift has to be applied exactly
 * once to each. Loops come from shrinking an area ring by ring in `brim_rings` and then ordering,
 * closing and shifting the rings in `brim_extrusions_from_area`.
 */
#include "engine/print/Brim.hpp"

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/ops/OffsetFamilies.hpp"
#include "engine/print/BrimAreas.hpp"
#include "engine/print/FirstLayerFootprint.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/slicing/ExtrusionEntitiesFromLines.hpp"

namespace Plyvex {

namespace {

// In scaled units. Round offsets add arc points on every pass, so regions are thinned by this
// tolerance between offsets to keep the point count down.
constexpr double reduce_tolerance = 12500;

// The plate origin as a whole-unit shift.
Point plate_shift(const Print& print) {
    // Islands and loops both use this rounded shift, so they stay aligned with each other.
    const Vec3d& origin = print.plate_origin();
    return {round_toward_zero(origin.x() / mm_per_unit),
            round_toward_zero(origin.y() / mm_per_unit)};
}

void reduce_each(ExPolygons& regions) {
    for (ExPolygon& region : regions)
        region.reduce_points(reduce_tolerance);
}

ExPolygons offset_round(const ExPolygons& regions, float delta) {
    return offset_to_expolygons(regions, delta, JoinType::Round, brim_arc_tolerance);
}

// The first layer, first support layer and brim of the object over all its
// instances, plate-relative.
BoundingBox first_layer_brim_box(const PrintObject& object, const ExPolygons* brim) {
    // The brim already covers all instances and goes in unshifted, unlike the layer and support
    // outlines, which are in object coordinates. Contours suffice, since holes cannot widen a box.
    BoundingBox box;
    const Points shifts = object.instance_shifts_relative_to_plate();
    auto include_shifted = [&](const Polygon& polygon) {
        // Instances differ only by a translation here, so the extents are measured once and the
        // box is moved instead of the polygon.
        const BoundingBox own = polygon.extents();
        for (const Point& shift : shifts)
            box.include(BoundingBox(own.min + shift, own.max + shift));
    };
    if (!object.layers().empty())
        for (const ExPolygon& island : object.layers().front()->sliced_polygons)
            include_shifted(island.contour);
    if (!object.support_layers().empty()) {
        Polygons covered;
        object.support_layers().front()->support_fills.covered_area_by_spacing(covered, 0.f);
        for (const Polygon& polygon : covered)
            include_shifted(polygon);
    }
    if (brim)
        for (const ExPolygon& island : *brim)
            box.include(island.contour.extents());
    return box;
}

} // namespace

bool object_has_brim(const PrintObject& object) {
    const PrintObjectConfig& config = object.config();
    return config.brim_type.value != btNoBrim &&
           (config.brim_width.value > 0 || config.brim_type.value == btAutoBrim) &&
           config.raft_layers.value <= 0;
}

// The first centre line lies half a spacing inside, so the printed line ends at the outline. Each
// pass then moves in by a net spacing (1.3 - 0.3). At 0.45 mm spacing, a strip 2 mm wide gets
// rings 0.225 and 0.675 mm from its edges; the 0.65 mm left between them vanishes when shrunk by
// 0.585 mm per side, which ends the loop.
Polygons brim_rings(const ExPolygons& area, const Print& print) {
    const float spacing =
        float(round_toward_zero(double(first_layer_flow(print).spacing()) / 1e-6));
    ExPolygons a = area;
    reduce_each(a);
    a = offset_round(a, -0.5f * spacing);
    Polygons rings;
    while (!a.empty()) {
        reduce_each(a);
        for (const ExPolygon& region : a) {
            rings.push_back(region.contour);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
        // Shrinking further than the next ring and growing back drops the
        // parts too narrow for another loop.
        a = offset_round(a, -1.3f * spacing);
        reduce_each(a);
        a = offset_round(a, 0.3f * spacing);
    }
    return rings;
}

ExtrusionEntityCollection brim_extrusions_from_area(const ExPolygons& area, const Print& print) {
    const Point shift = plate_shift(print);
    Polylines loops;
    for (Polygon& ring : union_nested_outside_in(brim_rings(area, print))) {
        Polyline loop(std::move(ring.points));
        // A polyline does not close itself as a polygon does, so the first point is repeated at
        // the end.
        loop.points.push_back(loop.points.front());
        loop.shift_by(shift);
        loops.push_back(std::move(loop));
    }
    const Flow flow = first_layer_flow(print);
    ExtrusionEntityCollection brim;
    extrusion_entities_append_polylines(brim.entities, std::move(loops), ExtrusionRole::Brim,
                                        flow.mm3_per_mm(), flow.width(),
                                        float(print.config().initial_layer_print_height.value));
    return brim;
}

void build_brims(Print& print, Polygons& islands,
                 std::map<uint64_t, ExtrusionEntityCollection>& brim_map,
                 std::map<uint64_t, ExtrusionEntityCollection>& /*support_brim_map*/,
                 const std::vector<std::pair<uint64_t, int>>& object_filaments,
                 const std::vector<int>& first_layer_filaments) {
    const Flow flow = first_layer_flow(print);
    std::map<uint64_t, ExPolygons> object_areas;
    const ExPolygons areas =
        compute_brim_areas(print, float(round_toward_zero(double(flow.spacing()) / 1e-6)),
                           object_areas, object_filaments, first_layer_filaments);

    // Objects without a brim get their box too, from their first layer and support alone.
    for (PrintObject* object : print.objects()) {
        const auto it = object_areas.find(object->id());
        object->first_layer_bbox() =
            first_layer_brim_box(*object, it == object_areas.end() ? nullptr : &it->second);
    }

    const Point shift = plate_shift(print);
    // Islands are appended to what the caller passed in, and holes go in as polygons of their own
    // next to their contour.
    for (const ExPolygon& area : areas) {
        islands.push_back(area.contour);
        islands.back().shift_by(shift);
        for (const Polygon& hole : area.holes) {
            islands.push_back(hole);
            islands.back().shift_by(shift);
        }
    }

    // An entry already present for an object is kept, and an object whose area was cut away
    // completely gets none.
    for (const auto& [id, area] : object_areas)
        if (!area.empty() && !brim_map.contains(id))
            brim_map.emplace(id, brim_extrusions_from_area(area, print));
}

} // namespace Plyvex

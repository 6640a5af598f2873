/*
 * Writes the G-code for moves without extrusion, with the retraction, wipe and lift around them.
 * travel_to sets the motion limits, asks travel_needs_retraction about the straight line, may let
 * the router replace that line, retracts, and then writes the moves. A wipe inside retract changes
 * last_pos, so with wall avoidance on the route is worked out again from there. These methods
 * share the composer's state, chiefly last_pos, the wipe path, the router's one-time flags and the
 * last extrusion role, so the order of the steps matters.
 */
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/print/Layer.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PrintObject.hpp"
#include "engine/print/SupportLayer.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

namespace {

// A configured acceleration as the integer the firmware gets; not positive or not a
// number gives 0 (none written).
unsigned rounded_acceleration(double value) {
    // The negated comparison below also catches a NaN, which would pass a plain r <= 0 test. Half
    // rounds up: 0.4 gives 0 and 0.5 gives 1.
    const double r = std::floor(value + 0.5);
    if (!(r > 0))
        return 0;
    // Converting a double beyond the range of unsigned is undefined behaviour, so large values are
    // clamped first.
    return r >= 4294967295.0 ? 4294967295u : unsigned(r);
}

bool klipper_like(GCodeFlavor flavor) {
    return flavor == gcfKlipper || flavor == gcfNorvantaOS;
}

} // namespace

// Expects the travel in the coordinates that instance shifts lead to, not in those of a single
// object. Rough box tests come first, and the exact clipping against overhang areas runs only for
// instances near the travel.
bool GCodeComposer::travel_crosses_overhang(const Polyline& clipped_travel) const {
    if (!current_layer || !current_layer->object || !current_layer->object->print())
        return false;
    const BoundingBox travel_box = extents_of_multipoint(clipped_travel);
    // Overhangs up to 0.4 below the current height count, not just those of this layer: at a
    // print_z of 1.0 the range is 0.6 to 1.0.
    const float z_high = float(current_layer->print_z);
    const float z_low = std::max(0.f, z_high - 0.4f);
    const PrintObjectPtrs& objects = current_layer->object->print()->objects();
    std::vector<LayerPtrs> layers;
    std::vector<BoundingBox> boxes;
    // The loops below index layers and boxes by object, so each call has to add exactly one entry
    // to both, even for an object without layers in the range.
    for (const PrintObject* object : objects)
        object->collect_layers_in_range(z_low, z_high, layers, boxes);
    const auto box_area = [](const BoundingBox& box) {
        return box.defined ? double(box.max.x - box.min.x) * double(box.max.y - box.min.y) : 0.0;
    };
    // The objects with the largest overhang boxes first; ties keep the print's order so the
    // answer never depends on the sort.
    std::vector<size_t> order(objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return box_area(boxes[a]) > box_area(boxes[b]); });
    for (const size_t i : order) {
        if (!boxes[i].defined)
            continue;
        // The layers are sorted at most once per object, and only when one of its instances comes
        // near the travel.
        bool sorted = false;
        for (const PrintInstance& instance : objects[i]->instances()) {
            BoundingBox box = boxes[i];
            // Coordinates are in steps of 1e-6 mm, so this grows the box by 0.0001 mm, and a
            // travel that barely misses it is still examined.
            box.inflate(100);
            box.min += instance.shift;
            box.max += instance.shift;
            if (!boxes_overlap(box, travel_box) ||
                clip_intersect_polylines(clipped_travel, box.to_polygon()).empty())
                continue;
            if (!sorted) {
                // Large overhangs are the likeliest hits, so testing them first tends to end the
                // search early. The order does not change the answer.
                std::stable_sort(layers[i].begin(), layers[i].end(),
                                 [&](const Layer* a, const Layer* b) {
                                     return box_area(a->overhang_bbox) > box_area(b->overhang_bbox);
                                 });
                sorted = true;
            }
            for (const Layer* layer : layers[i])
                for (const ExPolygon& area : layer->overhang_polygons) {
                    // The stored polygons are unshifted and serve all instances, so a copy is
                    // moved.
                    ExPolygon moved = area;
                    moved.shift_by(instance.shift);
                    if (boxes_overlap(moved.contour.extents(), travel_box) &&
                        !clip_intersect_polylines(clipped_travel, moved).empty())
                        return true;
                }
        }
    }
    return false;
}

// The height check rules out a layer 0 that starts above the bed: with a height of 0.2, a print_z
// of 0.2 passes and 1.2 does not.
bool GCodeComposer::printing_first_layer() const {
    return current_layer && current_layer->layer_id == 0 &&
           std::abs(current_layer->print_z - current_layer->height) < 1e-4;
}

// Adds up all of the writer's extruders, not just the current one. With volume in mm³ and density
// in g/cm³, the division by 1000 yields grams.
double GCodeComposer::printed_filament_mass() const {
    double mass = 0;
    for (const Extruder& extruder : writer.extruders())
        mass += extruder.consumed_volume() * extruder.density() / 1000;
    return mass;
}

// Returns 0 for no cap. The start value is a marker: if limit_speed leaves it unchanged, no limit
// applied, and the marker must not reach the G-code as a speed.
double GCodeComposer::current_speed_cap() {
    if (!config.acceleration_limit_mess_enable.value && !config.speed_limit_to_height_enable.value)
        return 0;
    double v = 2147483647.0;
    motion_limits.limit_speed(v, printed_filament_mass(), current_print_z);
    return v > 0 && v < 2147483647.0 ? v : 0;
}

// Without a current extruder this uses index 0, and an extruder beyond the list gets the first
// offset.
Vec2d GCodeComposer::current_extruder_offset() const {
    const std::vector<Vec2d>& offsets = config.extruder_offset.values;
    if (offsets.empty())
        return Vec2d::Zero();
    const unsigned id = writer.current_extruder() ? writer.current_extruder()->id() : 0;
    return id < offsets.size() ? offsets[id] : offsets.front();
}

// Rounds to three decimals, so 1.2346 becomes 1.235.
Vec2d GCodeComposer::point_to_gcode_quantized(const Point& point) const {
    const Vec2d p = point_to_gcode(point);
    return Vec2d(std::round(p.x() * 1000) * 0.001, std::round(p.y() * 1000) * 0.001);
}

// The nozzle goes back down before the filament is pushed forward; the other way round it would
// ooze above the print.
std::string GCodeComposer::unlift_and_unretract(double speed_cap) {
    std::string text = writer.emit_restore_layer_z(speed_cap);
    text += writer.emit_unretract();
    return text;
}

// Sets lift only when it returns true; otherwise the caller's value stays. The tests that can
// spare the retraction come first, then the lift type is chosen.
bool GCodeComposer::travel_needs_retraction(const Polyline& travel, ExtrusionRole role,
                                            LiftType& lift) {
    const unsigned id = writer.current_extruder() ? writer.current_extruder()->id() : 0;
    // The setting is in mm and the travel length in steps of 1e-6 mm, so a minimum of 2 mm is
    // compared as 2000000.
    if (travel.total_length() < config.retraction_minimum_travel.get_at(id) / 1e-6)
        return false;

    // After an outer or overhang wall the retraction always happens: oozing there shows.
    if (last_extrusion_role != ExtrusionRole::OuterWall &&
        last_extrusion_role != ExtrusionRole::OverhangWall) {
        const auto* support = dynamic_cast<const SupportLayer*>(current_layer);
        // Between support parts, a travel that stays wholly within one support area needs no
        // retraction.
        if (support &&
            (role == ExtrusionRole::Support || role == ExtrusionRole::SupportTransition)) {
            const auto holds = [&](const ExPolygons& areas) {
                return std::any_of(areas.begin(), areas.end(), [&](const ExPolygon& area) {
                    return area.contains_polyline(travel);
                });
            };
            if (holds(support->support_islands) ||
                (support->support_type == 1 && holds(support->base_areas)))
                return false;
        }
        const bool to_wall = role == ExtrusionRole::InnerWall || role == ExtrusionRole::OuterWall ||
                             role == ExtrusionRole::OverhangWall;
        // Strings left inside the infill stay hidden, so a travel within the internal regions can
        // go without retraction. Travels that lead to a wall are excluded.
        if (!to_wall && config.reduce_infill_retraction.value && current_layer &&
            config.sparse_infill_density.value > 0 &&
            internal_regions.contains_travel(*current_layer, travel))
            return false;
    }

    switch (config.z_hop_types.get_at(id)) {
    case zhtAuto: {
        // Only the stretch over which a 3-degree slope reaches the highest lift matters.
        float highest = 0;
        for (double h : config.z_hop.values)
            highest = std::max(highest, float(h));
        // The constant is 3 degrees in radians. A lift of 0.4 mm gives 0.4 / tan(3°), about 7.63
        // mm of travel.
        const float slope_length = float(highest / std::tan(0.05235987755982988) / 1e-6);
        Polyline clipped;
        if (travel.points.size() >= 2) {
            clipped.points = {travel.points[0], travel.points[1]};
            const double length = clipped.total_length();
            // Only the first segment is kept, cut to the slope's length: one of 20 mm with a slope
            // length of 7.63 mm is scaled by about 0.38.
            if (length > slope_length) {
                const Point d = clipped.points[1] - clipped.points[0];
                const double f = slope_length / length;
                clipped.points[1] = clipped.points[0] + Point(int32_t(d.x * f), int32_t(d.y * f));
            }
            // Moves the segment from the current origin's coordinates to the plate's, where
            // travel_crosses_overhang places the instances.
            const Point shift(int32_t((origin.x() - float(writer.plate_offset.x())) / 1e-6),
                              int32_t((origin.y() - float(writer.plate_offset.y())) / 1e-6));
            clipped.shift_by(shift);
        }
        // A slope is still low at its start and could hit an overhang, so a crossing travel gets
        // the spiral, which gains height near the spot it leaves.
        lift = travel_crosses_overhang(clipped) ? LiftType::Spiral : LiftType::Slope;
        break;
    }
    case zhtSlope:
        lift = LiftType::Slope;
        break;
    case zhtSpiral:
        lift = LiftType::Spiral;
        break;
    default:
        lift = LiftType::Normal;
        break;
    }
    return true;
}

std::string GCodeComposer::travel_to(const Point& point, ExtrusionRole role,
                                     const std::string& comment, double z) {
    Polyline travel{last_pos, point};
    LiftType lift = LiftType::Spiral;
    bool needs_retraction = travel_needs_retraction(travel, role, lift);
    // Saved now because clear_once_flags runs before a possible second routing, which needs the
    // same setting.
    const bool external_once = router.external_route_once;
    bool wipe_may_be_skipped = false;
    std::string gcode;

    const bool first = printing_first_layer();
    const double acceleration_option =
        first ? config.initial_layer_acceleration.value : config.travel_acceleration.value;
    const double jerk_option = first ? config.initial_layer_jerk.value : config.travel_jerk.value;
    // The travel value applies only when a default acceleration is set as well; either one at 0
    // gives 0.
    double acceleration = config.default_acceleration.value > 0 && acceleration_option > 0
                              ? std::floor(acceleration_option + 0.5)
                              : 0;
    const double jerk = config.default_jerk.value > 0 && jerk_option > 0 ? jerk_option : 0;
    if (config.acceleration_limit_mess_enable.value || config.speed_limit_to_height_enable.value)
        motion_limits.limit_acceleration(acceleration, printed_filament_mass(), current_print_z);
    const double speed_cap = current_speed_cap();
    if (klipper_like(config.gcode_flavor.value)) {
        gcode += writer.emit_velocity_limit(rounded_acceleration(acceleration), jerk);
    } else {
        gcode +=
            writer.emit_acceleration(AccelerationKind::Travel, rounded_acceleration(acceleration));
        gcode += writer.emit_jerk(jerk);
    }

    const bool avoid_crossing = config.reduce_crossing_wall.value;
    const auto route_to_target = [&] { return router.route(*this, point, wipe_may_be_skipped); };
    // Routing is tried only when the straight line would need a retraction. The detour may stay
    // inside the infill, so the question is asked again for the new path, which can also change
    // the lift.
    if (needs_retraction && avoid_crossing && !router.disabled_once && writer.position_known) {
        travel = route_to_target();
        needs_retraction = travel_needs_retraction(travel, role, lift);
    }
    // Runs even when no routing took place, so the one-time flags cannot carry over to a later
    // travel.
    router.clear_once_flags();

    if (!needs_retraction) {
        // The nozzle leaves the stored path without a wipe, so a later retraction must not follow
        // it.
        wipe.reset_path();
    } else {
        // retract wipes only along a path that has points, so emptying it here turns the wipe off.
        if (avoid_crossing && wipe_may_be_skipped)
            wipe.reset_path();
        const Point before_wipe = last_pos;
        gcode += retract(false, false, lift);
        // After a wipe the old route starts in the wrong place. Without wall avoidance this does
        // not matter: the start point is never written, and the straight move still ends at the
        // target.
        if (last_pos != before_wipe && avoid_crossing) {
            if (external_once)
                router.external_route_once = true;
            travel = route_to_target();
            router.clear_once_flags();
        }
    }

    writer.emit_pending_object_labels(gcode);

    if (travel.points.size() >= 2) {
        const size_t count = travel.points.size();
        const bool has_z = z != no_z_target;
        const auto at = [&](size_t i, double height) {
            const Vec2d p = point_to_gcode(travel.points[i]);
            return Vec3d(p.x(), p.y(), height);
        };
        // The comments are only made for a file that shows them.
        const std::string xy_comment = comment_gcode_lines ? comment + " travel_to_xy" : "";
        const std::string xyz_comment = comment_gcode_lines ? comment + " travel_to_xyz" : "";
        if (spiral_smoothing) {
            for (size_t i = 1; i < count; ++i)
                gcode += writer.travel_xy(point_to_gcode(travel.points[i]), xy_comment, speed_cap);
        } else if (count == 2) {
            gcode += writer.travel_xyz(at(1, has_z ? z : nominal_z), xyz_comment, speed_cap);
        } else {
            // The target height is reached only at the last point. With 4 points and a given z,
            // point 1 goes to nominal_z, point 2 moves in XY only, and point 3 goes to z.
            gcode += writer.travel_xyz(at(1, nominal_z), xyz_comment, speed_cap);
            for (size_t i = 2; i + 1 < count; ++i)
                gcode += writer.travel_xy(point_to_gcode(travel.points[i]), xy_comment, speed_cap);
            if (has_z)
                gcode += writer.travel_xyz(at(count - 1, z), xyz_comment, speed_cap);
            else
                gcode += writer.travel_xy(point_to_gcode(travel.points[count - 1]), xy_comment,
                                          speed_cap);
        }
        last_pos = travel.points.back();
        last_pos_defined = true;
    }
    return gcode;
}

// Does nothing without a current extruder. A wipe can change last_pos, so callers must read it
// again afterwards.
std::string GCodeComposer::retract(bool toolchange, bool last_retraction, LiftType lift) {
    const Extruder* extruder = writer.current_extruder();
    if (!extruder)
        return {};
    const unsigned id = extruder->id();
    std::string gcode;
    if (config.wipe.get_at(id) && !wipe.path.points.empty() &&
        config.wipe_distance.get_at(id) > 1e-4) {
        // The retraction is split into a length pulled before the wipe starts and one pulled while
        // the nozzle moves along the path.
        const auto [before, during] = Wipe::retract_lengths(*this, toolchange);
        gcode += toolchange ? writer.retract_for_tool_change(true, before)
                            : writer.retract(true, before);
        gcode += wipe.wipe(*this, during, toolchange, last_retraction);
    }
    gcode += toolchange ? writer.retract_for_tool_change() : writer.retract();
    gcode += writer.emit_reset_extrusion(false);

    // A lift is considered only along with a tool change or a real retraction, which may be left
    // to the firmware and so have a length of 0.
    const bool may_lift = toolchange || config.retraction_length.get_at(id) > 0 ||
                          config.use_firmware_retraction.value;
    if (may_lift) {
        const bool top = last_extrusion_role == ExtrusionRole::TopSurface ||
                         last_extrusion_role == ExtrusionRole::Ironing;
        const bool bottom = layer_index == 0;
        // Stays true for settings not listed below, so those lift everywhere. With rletTopOnly, a
        // travel after an inner wall gets no lift.
        bool enforced = true;
        switch (config.retract_lift_enforce.get_at(id)) {
        case rletTopOnly:
            enforced = top;
            break;
        case rletBottomOnly:
            enforced = bottom;
            break;
        case rletTopAndBottom:
            enforced = top || bottom;
            break;
        default:
            break;
        }
        if (enforced)
            gcode += writer.request_lift(spiral_smoothing ? LiftType::Normal : lift, false,
                                         current_speed_cap());
    }
    return gcode;
}

} // namespace Plyvex

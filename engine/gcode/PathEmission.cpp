/*
 * Turns one extrusion path into G-code: the travel to its start, acceleration and jerk, the tags
 * that describe it, and its line or arc moves with their extrusion. Flow and speed are settled
 * first, as the volumetric limit ties them together, and then one of two branches writes the
 * moves, at a single speed or at the speeds of an overhang profile. The composer carries role,
 * width, height, fan state and position from path to path, and most tags are written only when
 * these change. Paths therefore have to be written in print order.
 */
#include "engine/gcode/PathEmission.hpp"

#include "engine/config/options/AbsoluteValue.hpp"
#include "engine/config/options/ConfigOptionScalars.hpp"
#include "engine/gcode/DeferredMoveLines.hpp"
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeProcessor.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/print/Layer.hpp"
#include "engine/slicing/ExtrusionPathSloped.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <typeinfo>

namespace Plyvex {

namespace {

bool is_wall(ExtrusionRole role) {
    return role == ExtrusionRole::InnerWall || role == ExtrusionRole::OuterWall ||
           role == ExtrusionRole::OverhangWall;
}

// A tag line of a path, formatted after the generation when the moves are.
void append_tag_value(std::string& gcode, ReservedTag tag, float value, bool deferred) {
    if (deferred)
        append_deferred_tag_line(gcode, tag, value);
    else
        append_tag_line(gcode, tag, value);
}

// A feed rate that is written: a positive finite number, else the path cannot be printed.
void check_feedrate(double F) {
    // The negated comparison also catches NaN, which a plain F <= 0 would let through. An infinite
    // rate comes from dividing the volumetric limit by a flow of zero.
    if (!(F > 0) || !std::isfinite(F))
        throw InvalidArgument("Invalid speed");
}

// The speed (mm/s) of a role printed at "speed by role"; Invalid speed for the others.
double role_speed(const FullPrintConfig& config, ExtrusionRole role) {
    // A role without a case here, Skirt for one, has to come with an explicit speed, because
    // write_path calls this before it looks at skirt_speed.
    switch (role) {
    case ExtrusionRole::InnerWall:
        return config.inner_wall_speed.value;
    case ExtrusionRole::OuterWall:
        return config.outer_wall_speed.value;
    case ExtrusionRole::InternalBridge:
        return absolute_value(config.internal_bridge_speed, config.bridge_speed.value);
    case ExtrusionRole::OverhangWall:
    case ExtrusionRole::Bridge:
    case ExtrusionRole::SupportTransition:
        return config.bridge_speed.value;
    case ExtrusionRole::SparseInfill:
        return config.sparse_infill_speed.value;
    case ExtrusionRole::InternalSolidInfill:
        return config.internal_solid_infill_speed.value;
    case ExtrusionRole::TopSurface:
        return config.top_surface_speed.value;
    case ExtrusionRole::BottomSurface:
        return config.initial_layer_infill_speed.value;
    case ExtrusionRole::Ironing:
        return config.ironing_speed.value;
    case ExtrusionRole::GapInfill:
        return config.gap_infill_speed.value;
    case ExtrusionRole::Support:
        return config.support_speed.value;
    case ExtrusionRole::SupportInterface:
        return config.support_interface_speed.value;
    default:
        throw InvalidArgument("Invalid speed");
    }
}

// The speed options of overhang degrees 1 to 4, a percentage over the outer wall speed.
std::array<const ConfigOptionFloatOrPercent*, 4> overhang_speeds(const FullPrintConfig& config) {
    return {&config.overhang_1_4_speed, &config.overhang_2_4_speed, &config.overhang_3_4_speed,
            &config.overhang_4_4_speed};
}

// Sloped walls print no faster than the scarf speed.
double scarf_capped(const FullPrintConfig& config, ExtrusionRole role, double speed) {
    // A percentage is taken of the wall's own speed: 50 % with an inner wall speed of 200 caps at
    // 100 mm/s, so 150 becomes 100 while 80 stays. Roles other than InnerWall use the outer wall
    // speed.
    const ConfigOptionFloatOrPercent& scarf = config.scarf_joint_speed;
    double cap = scarf.value;
    if (scarf.percent)
        cap = scarf.value *
              (role == ExtrusionRole::InnerWall ? config.inner_wall_speed.value
                                                : config.outer_wall_speed.value) /
              100;
    return std::min(speed, cap);
}

// Writes a fan marker only when the wanted state differs from the one kept in the composer. The
// state outlives the path, so a run of overhanging paths gets one start and one end, and starts
// and ends alternate.
struct FanMarkers {
    GCodeComposer& composer;
    std::string& gcode;

    void overhang(bool on) {
        if (on && !composer.overhang_fan_on) {
            gcode += ";_OVERHANG_FAN_START\n";
            composer.overhang_fan_on = true;
        } else if (!on && composer.overhang_fan_on) {
            gcode += ";_OVERHANG_FAN_END\n";
            composer.overhang_fan_on = false;
        }
    }
    void support_interface(bool on) {
        if (on && !composer.support_interface_fan_on) {
            gcode += ";_SUPP_INTERFACE_FAN_START\n";
            composer.support_interface_fan_on = true;
        } else if (!on && composer.support_interface_fan_on) {
            gcode += ";_SUPP_INTERFACE_FAN_END\n";
            composer.support_interface_fan_on = false;
        }
    }
};

} // namespace

std::string_view role_variable_name(ExtrusionRole role) {
    // Indexed by the numeric value of the role, so the entries have to stay in the order of
    // ExtrusionRole. Both bridge roles share a name, and values past the end read as "Mixed".
    static constexpr std::array<std::string_view, 20> names = {"Mixed",
                                                               "Perimeter",
                                                               "ExternalPerimeter",
                                                               "OverhangPerimeter",
                                                               "InternalInfill",
                                                               "SolidInfill",
                                                               "TopSolidInfill",
                                                               "BottomSurface",
                                                               "Ironing",
                                                               "BridgeInfill",
                                                               "BridgeInfill",
                                                               "GapFill",
                                                               "Skirt",
                                                               "Brim",
                                                               "SupportMaterial",
                                                               "SupportMaterialInterface",
                                                               "SupportTransition",
                                                               "WipeTower",
                                                               "Mixed",
                                                               "Mixed"};
    const size_t i = size_t(role);
    return i < names.size() ? names[i] : "Mixed";
}

// Other roles count as degree 0, so a degree set on an infill or support path does not switch the
// overhang fan on.
int32_t fan_overhang_degree(const ExtrusionPath& path) {
    switch (path.role()) {
    case ExtrusionRole::InnerWall:
    case ExtrusionRole::OuterWall:
    case ExtrusionRole::OverhangWall:
    case ExtrusionRole::Bridge:
    case ExtrusionRole::InternalBridge:
        return path.overhang_degree;
    default:
        return 0;
    }
}

// A threshold of p percent is met once at least that share of the width hangs free: with 25
// percent the overlap may be 0.75 at most, so 0.7 applies and 0.8 does not. Bridges apply at any
// threshold, and oftZero takes every outer wall whatever its overlap.
bool overhang_fan_applies(int threshold, float overlap, ExtrusionRole role) {
    if (extrusion_role_is_bridge(role))
        return true;
    switch (threshold) {
    case oftZero:
        return role == ExtrusionRole::OuterWall;
    case oft10Percent:
        return overlap <= 0.9f;
    case oft25Percent:
        return overlap <= 0.75f;
    case oft50Percent:
        return overlap <= 0.5f;
    case oft75Percent:
        return overlap <= 0.25f;
    case oft95Percent:
        return overlap <= 0.05f;
    default:
        return false;
    }
}

// Writes the whole path and updates the composer's state for the next one. A `speed` of -1 asks
// for the speed of the role and 0 for the fastest the volumetric limit allows; another value is a
// request in mm/s that the first layer, the slow-down layers, the skirt speed and the volumetric
// limit can still change. Throws InvalidArgument when no tool is selected or a feed rate is not
// usable, and text appended up to then stays in `gcode`.
void GCodeComposer::write_path(std::string& gcode, const ExtrusionPath& path,
                               std::string description, double speed) {
    const ExtrusionRole role = path.role();
    const Points& points = path.polyline.points;
    if (extrusion_role_is_bridge(role))
        description += " (bridge)";
    // A plain path, the common one, is told by its type's name without a cast.
    const auto* sloped = typeid(path) == typeid(ExtrusionPath)
                             ? nullptr
                             : dynamic_cast<const ExtrusionPathSloped*>(&path);
    // A path that ramps in height needs its travel even when the nozzle already stands at its
    // first point, since Z has to go to the start of the slope.
    const bool z_ramps =
        sloped && std::abs(sloped->slope_begin.first - sloped->slope_end.first) >= 1e-4;
    // No room is reserved here: the layer's text starts with the room the last layer's took,
    // and reserving a path's room on it would double it early, for every layer in flight.

    // Travel to the start.
    if (!points.empty() &&
        !(last_pos_defined && last_pos == points.front() && !layer_lift_pending && !z_ramps)) {
        // The first slope value is the share of the layer height reached: 0 is the bottom of the
        // layer, 1 its nominal top. With nominal_z 0.6, height 0.2 and a share of 0.25 the travel
        // ends at 0.4 × 0.75 + 0.6 × 0.25 = 0.45.
        const double z = sloped ? (nominal_z - path.height) * (1 - sloped->slope_begin.first) +
                                      nominal_z * sloped->slope_begin.first
                                : no_z_target;
        gcode += travel_to(points.front(), role,
                           comment_gcode_lines ? "move to first " + description + " point" : "", z);
        layer_lift_pending = false;
    }

    writer.emit_pending_object_labels(gcode);
    gcode += unlift_and_unretract(current_speed_cap());
    // The overrides go over whatever the region's settings put into config, and before any option
    // is read for this path. Clearing applied_region records that config no longer holds the plain
    // settings of that region.
    if (!calibration_overrides.options().empty()) {
        config.apply_all(calibration_overrides);
        applied_region = nullptr;
    }

    const Extruder* extruder = writer.current_extruder();
    if (!extruder)
        throw InvalidArgument("No tool is selected in the G-code writer");
    const unsigned id = extruder->id();
    const bool limits_on =
        config.acceleration_limit_mess_enable.value || config.speed_limit_to_height_enable.value;
    const bool first_layer = printing_first_layer();

    // Acceleration and jerk.
    double acceleration = 0;
    // A default acceleration of 0 switches the whole choice off and leaves 0 to be passed on.
    // Otherwise the first match wins, the first layer before any role, and a role whose own option
    // comes to 0 falls through to the default.
    if (config.default_acceleration.value > 0) {
        double value = 0;
        if (first_layer && config.initial_layer_acceleration.value > 0)
            value = config.initial_layer_acceleration.value;
        else if (double v = absolute_value(config.bridge_acceleration,
                                           config.outer_wall_acceleration.value);
                 v > 0 && extrusion_role_is_bridge(role))
            value = v;
        else if (double v = absolute_value(config.sparse_infill_acceleration,
                                           config.default_acceleration.value);
                 v > 0 && role == ExtrusionRole::SparseInfill)
            value = v;
        else if (double v = absolute_value(config.internal_solid_infill_acceleration,
                                           config.default_acceleration.value);
                 v > 0 && role == ExtrusionRole::InternalSolidInfill)
            value = v;
        else if (config.outer_wall_acceleration.value > 0 && role == ExtrusionRole::OuterWall)
            value = config.outer_wall_acceleration.value;
        else if (config.inner_wall_acceleration.value > 0 && role == ExtrusionRole::InnerWall)
            value = config.inner_wall_acceleration.value;
        else if (config.top_surface_acceleration.value > 0 && role == ExtrusionRole::TopSurface)
            value = config.top_surface_acceleration.value;
        else
            value = config.default_acceleration.value;
        // The limit depends on the filament mass printed so far and on the height, so it comes
        // after the choice and before the rounding to a whole number.
        if (limits_on)
            motion_limits.limit_acceleration(value, printed_filament_mass(), current_print_z);
        acceleration = std::floor(value + 0.5);
    }
    double jerk = 0;
    if (config.default_jerk.value > 0) {
        // Leans on the order of ExtrusionRole: a role inserted between these two would take the
        // infill jerk. Top surfaces are tested before it below, so their own jerk wins when set.
        const bool infill =
            role >= ExtrusionRole::SparseInfill && role <= ExtrusionRole::InternalBridge;
        if (first_layer && config.initial_layer_jerk.value > 0)
            jerk = config.initial_layer_jerk.value;
        else if (config.outer_wall_jerk.value > 0 && role == ExtrusionRole::OuterWall)
            jerk = config.outer_wall_jerk.value;
        else if (config.inner_wall_jerk.value > 0 && role == ExtrusionRole::InnerWall)
            jerk = config.inner_wall_jerk.value;
        else if (config.top_surface_jerk.value > 0 && role == ExtrusionRole::TopSurface)
            jerk = config.top_surface_jerk.value;
        else if (config.infill_jerk.value > 0 && infill)
            jerk = config.infill_jerk.value;
        else
            jerk = config.default_jerk.value;
    }
    // Converting a double beyond the range of unsigned is undefined, so large values stop at the
    // maximum.
    const unsigned acceleration_int =
        acceleration > 0 ? (acceleration >= 4294967295.0 ? 4294967295u : unsigned(acceleration))
                         : 0;
    // These flavors take acceleration and jerk through one call, the others through one each.
    if (config.gcode_flavor.value == gcfKlipper || config.gcode_flavor.value == gcfNorvantaOS) {
        gcode += writer.emit_velocity_limit(acceleration_int, jerk);
    } else {
        gcode += writer.emit_acceleration(AccelerationKind::Print, acceleration_int);
        gcode += writer.emit_jerk(jerk);
    }

    // Flow.
    double flow = config.print_flow_ratio.value * path.mm3_per_mm;
    // At most one of these ratios applies, and the role comes first: the scarf ratio reaches a
    // sloped path only when its role has no ratio of its own here.
    if (role == ExtrusionRole::TopSurface)
        flow *= config.top_solid_infill_flow_ratio.value;
    else if (role == ExtrusionRole::BottomSurface)
        flow *= config.bottom_solid_infill_flow_ratio.value;
    else if (role == ExtrusionRole::InternalBridge)
        flow *= config.internal_bridge_flow.value;
    else if (sloped)
        flow *= config.scarf_joint_flow_ratio.value;
    // `flow` is mm³ of plastic per mm of path, and this is the E value per mm of path. The speed
    // limits below use `flow`, the moves use `e_per_mm`.
    const double e_per_mm = flow * extruder->e_per_mm3();
    const double max_volumetric = config.filament_max_volumetric_speed.get_at(id);

    // Speed.
    if (speed == -1) {
        speed = role_speed(config, role);
        if (role == ExtrusionRole::InnerWall || role == ExtrusionRole::OuterWall) {
            const int degree = fan_overhang_degree(path);
            // Classic mode picks one speed for the whole path from its degree. Degree 3 reads
            // index 2, the 3/4 option, and 50 % there with an outer wall speed of 120 gives 60
            // mm/s, for inner walls too. Degree 5 takes the bridge speed, and a result of 0 keeps
            // the speed of the role.
            if (config.enable_overhang_speed.value && config.overhang_speed_classic.value &&
                degree >= 1 && degree <= 5) {
                const double v = degree == 5
                                     ? config.bridge_speed.value
                                     : absolute_value(*overhang_speeds(config)[size_t(degree - 1)],
                                                      config.outer_wall_speed.value);
                if (v != 0)
                    speed = v;
            }
            // Comes after the overhang speed so that the scarf cap holds for that one as well.
            if (sloped)
                speed = scarf_capped(config, role, speed);
        }
    }
    // A limit of 12 mm³/s over a flow of 0.08 mm³ per mm gives 150 mm/s.
    if (speed == 0)
        speed = max_volumetric / flow;
    // The first layer overrides the speed found so far, even one the caller asked for; only bottom
    // surfaces keep theirs.
    if (first_layer) {
        if (role != ExtrusionRole::BottomSurface)
            speed = config.initial_layer_speed.value;
    } else if (const int slow_layers = config.slow_down_layers.value;
               slow_layers > 1 && current_layer) {
        // Blends from the first-layer speed up to the full one. With 4 slow layers, a base of 50
        // and a speed of 200, layer_id 1 gives n = 2 and 50 × 0.5 + 200 × 0.5 = 125; from n = 4 on
        // the speed is untouched. Paths already slower than the base are not sped up.
        const double n = double(current_layer->layer_id + 1);
        if (n < slow_layers) {
            const double base = is_wall(role) ? config.initial_layer_speed.value
                                              : config.initial_layer_infill_speed.value;
            if (speed > base)
                speed = std::min(speed, base * (1 - n / slow_layers) + speed * n / slow_layers);
        }
    }
    // Comes after the first-layer and slow-down steps, so a skirt speed replaces their result. The
    // volumetric limit follows last and caps every case.
    if (role == ExtrusionRole::Skirt && config.skirt_speed.value > 0)
        speed = config.skirt_speed.value;
    if (max_volumetric > 0)
        speed = std::min(speed, max_volumetric / flow);

    // Variable speed over overhangs.
    std::vector<ProcessedPoint> profile;
    bool variable_speed = false;
    const bool bridge_or_wall =
        is_wall(role) || role == ExtrusionRole::Bridge || role == ExtrusionRole::InternalBridge;
    if (config.enable_overhang_speed.value && !config.overhang_speed_classic.value &&
        !first_layer && bridge_or_wall) {
        double reference = role == ExtrusionRole::OuterWall ? config.outer_wall_speed.value
                                                            : config.inner_wall_speed.value;
        if (sloped)
            reference = scarf_capped(config, role, reference);
        // Overlap levels, matched one to one with the six entries built below. For a width of 0.4
        // mm they stand for distances of 0.1, 0.2, 0.3, 0.348, 0.34804 and 0.4. The fourth and
        // fifth almost coincide, so the speed can change nearly at once from the 4/4 option to the
        // bridge speed.
        static const ConfigOptionPercents levels{75, 50, 25, 13, 12.99, 0};
        // Turns an option into a percentage of `reference`: 30 mm/s against 120 becomes 25 %.
        // Anything under 0.5 mm/s counts as not set and gives 100 %, no slowing.
        const auto entry = [&](const ConfigOptionFloatOrPercent* option) {
            const double v = absolute_value(*option, reference);
            return FloatOrPercent{v < 0.5 ? 100. : 100 * v / reference, true};
        };
        const auto overhang = overhang_speeds(config);
        ConfigOptionFloatsOrPercents entries{entry(overhang[0]), entry(overhang[1]),
                                             entry(overhang[2]), entry(overhang[3])};
        // When curling is considered, the last two levels keep the 4/4 speed, so the far end of
        // the table does not go to the bridge speed.
        if (config.slowdown_for_curled_perimeters.value) {
            entries.values.push_back(entry(overhang[3]));
            entries.values.push_back(entry(overhang[3]));
        } else {
            const FloatOrPercent bridge{100 * config.bridge_speed.value / reference, true};
            entries.values.push_back(bridge);
            entries.values.push_back(bridge);
        }
        // Runs after the entries were made, so they scale with the lowered value: 25 % of 120 is
        // 30 mm/s, but with the reference capped to 100 the same entry gives 25.
        if (reference == 0)
            reference = max_volumetric / flow;
        if (max_volumetric > 0)
            reference = std::min(reference, max_volumetric / path.mm3_per_mm);
        const bool curled = config.slowdown_for_curled_perimeters.value;
        // A profile of the path's speed alone changes nothing, unless the float it becomes
        // is not as good.
        profile = std::abs(double(float(speed)) - speed) > 1e-4
                      ? overhang_estimator.speed_profile(path, levels, entries, float(reference),
                                                         float(speed), curled)
                      : overhang_estimator.changing_speed_profile(
                            path, levels, entries, float(reference), float(speed), curled);
        // One point off the path's speed is enough for the variable branch, so that branch can
        // count on a profile that is not empty. The tolerance absorbs the float rounding of
        // ordinary speeds; only from 2048 mm/s up can rounding alone exceed 1e-4.
        for (const ProcessedPoint& p : profile)
            if (std::abs(double(p.speed) - speed) > 1e-4)
                variable_speed = true;
    }

    // mm/min, as G-code feed rates are. Only the branch with a single speed uses it; the profile
    // brings its own speeds.
    double F = speed * 60;

    // Role change G-code and tags.
    if (role != last_extrusion_role && !config.change_extrusion_role_gcode.value.empty()) {
        // The template sees the new role and the previous one, so this has to run before
        // last_extrusion_role is updated. Without a current layer, layer_z falls back to
        // last_height.
        DynamicConfig variables;
        variables.put_owned_option("extrusion_role", std::make_unique<ConfigOptionString>(
                                                         std::string(role_variable_name(role))));
        variables.put_owned_option("last_extrusion_role",
                                   std::make_unique<ConfigOptionString>(
                                       std::string(role_variable_name(last_extrusion_role))));
        variables.put_owned_option("layer_num", std::make_unique<ConfigOptionInt>(layer_index + 1));
        variables.put_owned_option(
            "layer_z", std::make_unique<ConfigOptionFloat>(current_layer ? current_layer->print_z
                                                                         : double(last_height)));
        gcode += expand_template("change_extrusion_role_gcode",
                                 config.change_extrusion_role_gcode.value, id, &variables);
        gcode += '\n';
    }
    if (role_markers_enabled && role != last_extrusion_role) {
        gcode += ";_EXTRUSION_ROLE:";
        gcode += std::to_string(int(role));
        gcode += '\n';
    }
    last_extrusion_role = role;
    // Kept apart from last_extrusion_role, as it follows the role tags in the text. The old value
    // is copied before the update because the width and height tags below still ask whether a
    // prime tower came before.
    const ExtrusionRole previous_tag_role = last_processor_role;
    const bool after_tower = previous_tag_role == ExtrusionRole::PrimeTower;
    if (role != previous_tag_role) {
        last_processor_role = role;
        gcode += ';';
        gcode += GCodeProcessor::tag_text(ReservedTag::Role);
        gcode += extrusion_role_name(role);
        gcode += '\n';
    }
    // After a prime tower both tags are written even if the stored values match, so the stored
    // ones are not relied on across it.
    if (after_tower || path.width != last_width) {
        last_width = path.width;
        append_tag_value(gcode, ReservedTag::Width, path.width, writer.defer_move_lines);
    }
    if (after_tower || std::abs(last_height - path.height) > 1e-4) {
        last_height = path.height;
        append_tag_value(gcode, ReservedTag::Height, path.height, writer.defer_move_lines);
    }

    // Fan markers and the moves.
    const int fan_threshold = config.overhang_fan_threshold.get_at(id);
    const bool overhang_fan = config.enable_overhang_bridge_fan.get_at(id);
    // A negative fan speed turns the interface markers off for this filament, while 0 still counts
    // as a setting.
    const bool interface_fan = config.support_material_interface_fan_speed.get_at(id) >= 0 &&
                               role == ExtrusionRole::SupportInterface;
    std::string_view speed_marker;
    if (cooling_markers_enabled)
        speed_marker = role == ExtrusionRole::OuterWall ? ";_EXTRUDE_SET_SPEED;_EXTERNAL_PERIMETER"
                                                        : ";_EXTRUDE_SET_SPEED";
    FanMarkers fans{*this, gcode};
    // Either way this binds to a temporary that lives until the function returns, so the views
    // made from it by comment_of stay valid.
    const std::string& move_comment = comment_gcode_lines ? description : std::string();
    const bool compensate = flow_compensator && config.small_area_infill_flow_compensation.value;
    // E of one move, compensated for small areas; a change is noted after the move comment
    // in `noted`, which stays empty otherwise.
    const auto move_extrusion = [&](double length, std::string& noted) {
        double dE = e_per_mm * length;
        if (compensate) {
            const double compensated = flow_compensator->scaled_extrusion(length, dE, role);
            if (comment_gcode_lines && dE > 0 && compensated != dE) {
                // snprintf cuts the text at 95 characters instead of running past the buffer.
                char note[96];
                std::snprintf(note, sizeof(note), " | Old Flow Value: %0.5f Length: %0.5f", dE,
                              length);
                noted = move_comment + note;
            }
            dE = compensated;
        }
        return dE;
    };
    // The view may point into `noted`, so the caller has to keep that string alive until the move
    // is written.
    const auto comment_of = [&](const std::string& noted) {
        return noted.empty() ? std::string_view(move_comment) : std::string_view(noted);
    };
    // Line moves along `pts`, a sloped path rising with the share of `total_length` done.
    // One line move of `length` mm to `target`; a sloped path rises with the share of
    // `total_length` done.
    const auto line_move = [&](const Vec2d& target, double length, double total_length,
                               double& done, bool no_extrusion) {
        std::string noted;
        const double dE = move_extrusion(length, noted);
        const std::string_view comment = comment_of(noted);
        if (!sloped) {
            writer.extrude_line_to(gcode, target, dE, comment, no_extrusion);
            return;
        }
        done += length;
        // The share is taken at the end of the move, and that height and flow hold for all of it.
        // Rising from 0 to 1 over 10 mm, a move ending at 4 mm has t = 0.4; with nominal_z 0.6 and
        // height 0.2 it goes to Z 0.48 and extrudes 0.4 of its E. A path without length counts as
        // finished, which avoids dividing by zero.
        const double t = total_length > 0 ? done / total_length : 1;
        const double zr = (1 - t) * sloped->slope_begin.first + t * sloped->slope_end.first;
        const double er = (1 - t) * sloped->slope_begin.second + t * sloped->slope_end.second;
        const double z = (nominal_z - path.height) * (1 - zr) + nominal_z * zr;
        writer.extrude_line_to_xyz(gcode, Vec3d(target.x(), target.y(), z), dE * er, comment,
                                   no_extrusion);
    };
    // The tool stays the same along the path.
    const Vec2d tool_offset = current_extruder_offset();
    // Writes the moves that end at points `from` up to but not including `to`. Each starts at the
    // point before, so `from` must be at least 1; an empty or single-point path writes nothing.
    // The factor 1e-6 turns scaled units into mm.
    const auto line_moves = [&](const Points& pts, size_t from, size_t to, double total_length,
                                double& done) {
        for (size_t i = from; i < to; ++i)
            line_move(point_to_gcode(pts[i], tool_offset),
                      std::sqrt(squared_distance(pts[i - 1], pts[i])) * 1e-6, total_length, done,
                      path.no_extrusion);
    };

    if (!variable_speed) {
        // Lowers F in place, so the check after it sees the rate that is really written.
        if (limits_on)
            motion_limits.limit_feedrate(F, printed_filament_mass(), current_print_z);
        check_feedrate(F);
        writer.emit_feedrate(gcode, F, {}, speed_marker);
        if (cooling_markers_enabled) {
            const int degree = fan_overhang_degree(path);
            // With a single speed the fan follows the degree of the whole path instead of measured
            // overlaps. At oftZero any degree from 1 on counts, and every outer wall does;
            // otherwise the degree must reach the numeric value of the threshold.
            fans.overhang(overhang_fan &&
                          ((fan_threshold == oftZero && role == ExtrusionRole::OuterWall) ||
                           degree > (fan_threshold == oftZero ? 0 : fan_threshold - 1) ||
                           extrusion_role_is_bridge(role)));
            fans.support_interface(interface_fan);
        }
        // Only a sloped path reads the share of its length done.
        const double total_length = sloped ? path.polyline.total_length() * 1e-6 : 0;
        double done = 0;
        // Arcs are given as an end point in the plane, so a sloped path, whose Z changes with each
        // move, goes out as lines instead.
        if (config.enable_arc_fitting.value && !path.polyline.fitting.empty() &&
            !config.spiral_mode.value && !sloped) {
            for (const FittedSpan& span : path.polyline.fitting) {
                if (span.path_type == SpanPathType::Linear) {
                    // The start point of a span has already been reached, and its end is included:
                    // a span from 3 to 5 writes the moves to points 4 and 5.
                    line_moves(points, size_t(span.start_index) + 1, size_t(span.end_index) + 1,
                               total_length, done);
                } else if (span.is_arc()) {
                    const FittedArc& arc = span.arc_data;
                    const double length = arc.length * 1e-6;
                    std::string noted;
                    const double dE = move_extrusion(length, noted);
                    const Vec2d offset =
                        point_to_gcode(arc.center) - point_to_gcode(arc.start_point);
                    gcode += writer.extrude_arc_to(point_to_gcode(arc.end_point), offset, dE,
                                                   arc.direction == ArcDirection::CounterClockwise,
                                                   comment_of(noted), path.no_extrusion);
                }
            }
        } else {
            line_moves(points, 1, points.size(), total_length, done);
        }
    } else {
        check_feedrate(60. * profile.front().speed);
        writer.emit_feedrate(gcode, 60. * profile.front().speed, {}, speed_marker);
        // Holds whether the previous point qualifies for the fan. No marker is written here; the
        // loop does that once it knows both ends of a segment.
        bool overhang_state = cooling_markers_enabled && overhang_fan &&
                              overhang_fan_applies(fan_threshold, profile.front().overlap, role);
        const auto profile_point = [&](size_t i) {
            return point_to_gcode_quantized(Point(profile[i].x, profile[i].y));
        };
        double total_length = 0;
        // Adds up the same lengths in the same order as the loop below, so `done` ends exactly at
        // the total and the slope at its full value.
        if (sloped)
            for (size_t i = 1; i < profile.size(); ++i)
                total_length += (profile_point(i) - profile_point(i - 1)).norm();
        double done = 0;
        double last_F = 60. * profile.front().speed;
        Vec2d previous = profile_point(0);
        for (size_t i = 1; i < profile.size(); ++i) {
            const Vec2d target = profile_point(i);
            if (cooling_markers_enabled) {
                if (overhang_fan) {
                    const bool applies =
                        overhang_fan_applies(fan_threshold, profile[i].overlap, role);
                    // The fan runs only over segments with both ends past the threshold. With
                    // points that qualify as no, yes, yes, no, only the middle segment gets it.
                    fans.overhang(overhang_state && applies);
                    overhang_state = applies;
                }
                fans.support_interface(interface_fan);
            }
            const double length = (target - previous).norm();
            // A segment takes the speed of the point it starts from: speeds of 60, 30 and 30 mm/s
            // give F3600 and then F1800, and the speed of the last point drives no move. A rate
            // equal to the last one written is not repeated.
            const double segment_F = 60. * profile[i - 1].speed;
            if (segment_F != last_F) {
                check_feedrate(segment_F);
                writer.emit_feedrate(gcode, segment_F, {}, speed_marker);
                last_F = segment_F;
            }
            line_move(target, length, total_length, done, false);
            previous = target;
        }
    }

    if (cooling_markers_enabled)
        gcode += ";_EXTRUDE_END\n";
    // Gap fill leaves this alone, so it still names the role printed before the gap was filled.
    if (role != ExtrusionRole::GapInfill)
        last_non_gap_fill_role = role;
    // The next path skips its travel when it starts exactly here, with no lift pending and no
    // height ramp. An empty path has not moved the nozzle and leaves the position as it was.
    if (!points.empty()) {
        last_pos = points.back();
        last_pos_defined = true;
    }
}

} // namespace Plyvex

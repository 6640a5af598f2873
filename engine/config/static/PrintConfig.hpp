/*
 * Holds the print-wide settings as typed members and lets callers reach the same members by their
 * string key. One list feeds two macros: the first turns each entry into a member, the second
 * records an accessor for it in the StaticConfigCache of the class. On first use that cache
 * registers the keys of both base classes and of this one, then fills a zero-valued instance with
 * the defaults of the option table. Default construction copies that instance, and get_option
 * searches the same cache, which all PrintConfig objects share.
 */
#pragma once

// Settings that hold for a whole print, with the machine limits and G-code settings.

#include "engine/config/static/GCodeConfig.hpp"
#include "engine/config/static/MachineEnvelopeConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_PRINT_CONFIG_MEMBERS(X) \
    X(ConfigOptionBools, enable_special_area_additional_cooling_fan) \
    X(ConfigOptionInts, additional_cooling_fan_speed) \
    X(ConfigOptionInts, cool_special_cds_fan_speed) \
    X(ConfigOptionFloats, cool_cds_fan_start_at_height) \
    X(ConfigOptionBool, reduce_crossing_wall) \
    X(ConfigOptionFloatOrPercent, max_travel_detour_distance) \
    X(ConfigOptionPoints, printable_area) \
    X(ConfigOptionPoints, bed_exclude_area) \
    X(ConfigOptionPoints, head_wrap_detect_zone) \
    X(ConfigOptionString, bed_custom_texture) \
    X(ConfigOptionString, bed_custom_model) \
    X(ConfigOptionEnum<BedType>, curr_bed_type) \
    X(ConfigOptionInts, cool_plate_temp) \
    X(ConfigOptionInts, eng_plate_temp) \
    X(ConfigOptionInts, hot_plate_temp) \
    X(ConfigOptionInts, textured_plate_temp) \
    X(ConfigOptionInts, cool_plate_temp_initial_layer) \
    X(ConfigOptionInts, eng_plate_temp_initial_layer) \
    X(ConfigOptionInts, hot_plate_temp_initial_layer) \
    X(ConfigOptionInts, textured_plate_temp_initial_layer) \
    X(ConfigOptionBools, enable_overhang_bridge_fan) \
    X(ConfigOptionInts, overhang_fan_speed) \
    X(ConfigOptionEnumsOf<OverhangFanThreshold>, overhang_fan_threshold) \
    X(ConfigOptionEnum<PrintSequence>, print_sequence) \
    X(ConfigOptionEnum<PrintOrder>, print_order) \
    X(ConfigOptionInts, first_layer_print_sequence) \
    X(ConfigOptionBools, slow_down_for_layer_cooling) \
    X(ConfigOptionInts, close_fan_the_first_x_layers) \
    X(ConfigOptionEnum<DraftShield>, draft_shield) \
    X(ConfigOptionFloat, extruder_clearance_height_to_rod) \
    X(ConfigOptionFloat, extruder_clearance_height_to_lid) \
    X(ConfigOptionFloat, extruder_clearance_radius) \
    X(ConfigOptionStrings, extruder_colour) \
    X(ConfigOptionPoints, extruder_offset) \
    X(ConfigOptionBools, reduce_fan_stop_start_freq) \
    X(ConfigOptionFloats, fan_cooling_layer_time) \
    X(ConfigOptionStrings, filament_colour) \
    X(ConfigOptionBools, activate_air_filtration) \
    X(ConfigOptionInts, during_print_exhaust_fan_speed) \
    X(ConfigOptionInts, complete_print_exhaust_fan_speed) \
    X(ConfigOptionFloatOrPercent, initial_layer_line_width) \
    X(ConfigOptionFloat, initial_layer_print_height) \
    X(ConfigOptionFloat, initial_layer_speed) \
    X(ConfigOptionFloat, initial_layer_infill_speed) \
    X(ConfigOptionInts, nozzle_temperature_initial_layer) \
    X(ConfigOptionInts, full_fan_speed_layer) \
    X(ConfigOptionFloats, fan_max_speed) \
    X(ConfigOptionFloats, max_layer_height) \
    X(ConfigOptionFloats, fan_min_speed) \
    X(ConfigOptionFloats, min_layer_height) \
    X(ConfigOptionFloat, printable_height) \
    X(ConfigOptionPoint, best_object_pos) \
    X(ConfigOptionFloats, slow_down_min_speed) \
    X(ConfigOptionFloats, nozzle_diameter) \
    X(ConfigOptionBool, reduce_infill_retraction) \
    X(ConfigOptionBool, ooze_prevention) \
    X(ConfigOptionString, filename_format) \
    X(ConfigOptionStrings, post_process) \
    X(ConfigOptionString, printer_model) \
    X(ConfigOptionFloat, resolution) \
    X(ConfigOptionFloats, retraction_minimum_travel) \
    X(ConfigOptionBools, retract_when_changing_layer) \
    X(ConfigOptionFloat, skirt_distance) \
    X(ConfigOptionInt, skirt_height) \
    X(ConfigOptionInt, skirt_loops) \
    X(ConfigOptionFloat, skirt_speed) \
    X(ConfigOptionFloats, slow_down_layer_time) \
    X(ConfigOptionBool, spiral_mode) \
    X(ConfigOptionBool, spiral_mode_smooth) \
    X(ConfigOptionFloatOrPercent, spiral_mode_max_xy_smoothing) \
    X(ConfigOptionInt, standby_temperature_delta) \
    X(ConfigOptionInts, nozzle_temperature) \
    X(ConfigOptionBools, wipe) \
    X(ConfigOptionInts, nozzle_temperature_range_low) \
    X(ConfigOptionInts, nozzle_temperature_range_high) \
    X(ConfigOptionFloats, wipe_distance) \
    X(ConfigOptionBool, enable_prime_tower) \
    X(ConfigOptionFloats, wipe_tower_x) \
    X(ConfigOptionFloats, wipe_tower_y) \
    X(ConfigOptionFloat, prime_tower_width) \
    X(ConfigOptionFloat, wipe_tower_per_color_wipe) \
    X(ConfigOptionFloat, wipe_tower_rotation_angle) \
    X(ConfigOptionFloat, prime_tower_brim_width) \
    X(ConfigOptionFloat, wipe_tower_bridging) \
    X(ConfigOptionFloats, flush_volumes_matrix) \
    X(ConfigOptionFloats, flush_volumes_vector) \
    X(ConfigOptionFloat, wipe_tower_cone_angle) \
    X(ConfigOptionPercent, wipe_tower_extra_spacing) \
    X(ConfigOptionInt, wipe_tower_extruder) \
    X(ConfigOptionFloats, wiping_volumes_extruders) \
    X(ConfigOptionFloat, prime_volume) \
    X(ConfigOptionFloat, flush_multiplier) \
    X(ConfigOptionFloat, z_offset) \
    X(ConfigOptionFloats, filament_colour_new) \
    X(ConfigOptionFloat, nozzle_volume) \
    X(ConfigOptionPoints, start_end_points) \
    X(ConfigOptionEnum<TimelapseType>, timelapse_type) \
    X(ConfigOptionPoints, thumbnails) \
    X(ConfigOptionEnum<GCodeThumbnailsFormat>, thumbnails_format) \
    X(ConfigOptionBool, independent_support_layer_height) \
    X(ConfigOptionPercents, filament_shrink) \
    X(ConfigOptionBool, gcode_label_objects) \
    X(ConfigOptionBool, exclude_object) \
    X(ConfigOptionBool, gcode_comments) \
    X(ConfigOptionInt, slow_down_layers) \
    X(ConfigOptionInts, support_material_interface_fan_speed) \
    X(ConfigOptionStrings, filament_notes) \
    X(ConfigOptionString, notes) \
    X(ConfigOptionString, printer_notes) \
    X(ConfigOptionBools, activate_chamber_temp_control) \
    X(ConfigOptionInts, chamber_temperature) \
    X(ConfigOptionFloat, preferred_orientation) \
    X(ConfigOptionPoint, bed_mesh_min) \
    X(ConfigOptionPoint, bed_mesh_max) \
    X(ConfigOptionPoint, bed_mesh_probe_distance) \
    X(ConfigOptionFloat, adaptive_bed_mesh_margin) \
    X(ConfigOptionBool, acceleration_limit_mess_enable) \
    X(ConfigOptionBool, speed_limit_to_height_enable) \
    X(ConfigOptionString, acceleration_limit_mess) \
    X(ConfigOptionString, speed_limit_to_height) \
    X(ConfigOptionBool, material_flow_dependent_temperature) \
    X(ConfigOptionString, material_flow_temp_graph) \
    X(ConfigOptionFloat, norvanta_flush_time)
// clang-format on

class PrintConfig : public MachineEnvelopeConfig, public GCodeConfig {
public:
    // Expands to one declaration per entry, so X(ConfigOptionFloat, z_offset) becomes a
    // ConfigOptionFloat member named z_offset, semicolon included. An entry has exactly two macro
    // arguments: a type with a comma between its template arguments would be split by the
    // preprocessor and needs an alias first. The order of the entries fixes the order of
    // construction and copying, but not the order of keys(), which follows the option table.
    PLYVEX_PRINT_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache) {
        // The call must be qualified. The static register_members of this class hides those of its
        // bases, so a plain register_members(cache) would call itself without end. Outer stays the
        // type the cache was built for, so the accessors added by the base take that whole object
        // and not just its MachineEnvelopeConfig part.
        MachineEnvelopeConfig::register_members(cache);
        // Accessors name their member through Outer, which puts a rule on names. If both bases
        // declared the same key and PrintConfig did not, object.key would be ambiguous and the
        // build would stop. If PrintConfig redeclared a key of a base, both registrations would
        // reach the PrintConfig member, and the base's own copy could not be found by key.
        GCodeConfig::register_members(cache);
        // The register macro uses the names cache and Outer literally, so the function parameter
        // and the template parameter must keep them. Adding a key that is already in the map
        // replaces its accessor and makes no second entry.
        PLYVEX_PRINT_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)
    }

    // Overrides the lookup for the combined key set, so a call through a reference to a base part
    // still searches the cache of PrintConfig, base keys included. Its cache() also hides those of
    // the bases.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(PrintConfig)
    // Zero values everywhere; composes classes and builds the defaults instance.
    explicit PrintConfig(int) : MachineEnvelopeConfig(0), GCodeConfig(0) {}
};

} // namespace Plyvex

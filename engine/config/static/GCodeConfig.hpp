/*
 * Builds a configuration class from a single list macro that names each setting once, with its
 * option type. The class expands that list twice, first to declare the members and then to
 * register them in a cache, so a new entry reaches both places and the two cannot drift apart.
 * Each entry passes exactly two arguments: a type with a comma of its own, such as a template with
 * two parameters, would be split and needs an alias. Every line but the last must end in a
 * backslash, and a line comment inside the list would swallow the entries after it. The macro
 * stays defined for whoever includes the header, so its name must remain unique.
 */
#pragma once

// What G-code writing reads while it emits moves and custom G-code.

#include "engine/config/static/StaticPrintConfig.hpp"

namespace Plyvex {

// clang-format off
#define PLYVEX_GCODE_CONFIG_MEMBERS(X) \
    X(ConfigOptionString, before_layer_change_gcode) \
    X(ConfigOptionString, printing_by_object_gcode) \
    X(ConfigOptionFloats, deretraction_speed) \
    X(ConfigOptionBool, enable_arc_fitting) \
    X(ConfigOptionString, machine_end_gcode) \
    X(ConfigOptionStrings, filament_end_gcode) \
    X(ConfigOptionFloats, filament_flow_ratio) \
    X(ConfigOptionBools, enable_pressure_advance) \
    X(ConfigOptionFloats, pressure_advance) \
    X(ConfigOptionFloat, fan_kickstart) \
    X(ConfigOptionBool, fan_speedup_overhangs) \
    X(ConfigOptionFloat, fan_speedup_time) \
    X(ConfigOptionFloats, filament_diameter) \
    X(ConfigOptionFloats, filament_density) \
    X(ConfigOptionStrings, filament_type) \
    X(ConfigOptionBools, filament_soluble) \
    X(ConfigOptionBools, filament_is_support) \
    X(ConfigOptionFloats, filament_cost) \
    X(ConfigOptionStrings, default_filament_colour) \
    X(ConfigOptionInts, temperature_vitrification) \
    X(ConfigOptionFloats, filament_max_volumetric_speed) \
    X(ConfigOptionInts, required_nozzle_HRC) \
    X(ConfigOptionBool, scan_first_layer) \
    X(ConfigOptionPoints, thumbnail_size) \
    X(ConfigOptionBool, gcode_add_line_number) \
    X(ConfigOptionBool, zkl_bed_temperature_gcode) \
    X(ConfigOptionEnum<GCodeFlavor>, gcode_flavor) \
    X(ConfigOptionFloat, time_cost) \
    X(ConfigOptionString, layer_change_gcode) \
    X(ConfigOptionString, time_lapse_gcode) \
    X(ConfigOptionFloat, max_volumetric_extrusion_rate_slope) \
    X(ConfigOptionInt, max_volumetric_extrusion_rate_slope_segment_length) \
    X(ConfigOptionPercents, retract_before_wipe) \
    X(ConfigOptionFloats, retraction_length) \
    X(ConfigOptionFloats, retract_length_toolchange) \
    X(ConfigOptionInt, enable_long_retraction_when_cut) \
    X(ConfigOptionFloats, retraction_distances_when_cut) \
    X(ConfigOptionBools, long_retractions_when_cut) \
    X(ConfigOptionFloats, z_hop) \
    X(ConfigOptionEnumsOf<ZHopType>, z_hop_types) \
    X(ConfigOptionFloats, retract_lift_above) \
    X(ConfigOptionFloats, retract_lift_below) \
    X(ConfigOptionEnumsOf<RetractLiftEnforceType>, retract_lift_enforce) \
    X(ConfigOptionFloats, retract_restart_extra) \
    X(ConfigOptionFloats, retract_restart_extra_toolchange) \
    X(ConfigOptionFloats, retraction_speed) \
    X(ConfigOptionString, machine_start_gcode) \
    X(ConfigOptionStrings, filament_start_gcode) \
    X(ConfigOptionBool, single_extruder_multi_material) \
    X(ConfigOptionBool, manual_filament_change) \
    X(ConfigOptionBool, single_extruder_multi_material_priming) \
    X(ConfigOptionBool, wipe_tower_no_sparse_layers) \
    X(ConfigOptionString, change_filament_gcode) \
    X(ConfigOptionString, change_extrusion_role_gcode) \
    X(ConfigOptionFloat, travel_speed) \
    X(ConfigOptionFloat, travel_speed_z) \
    X(ConfigOptionBool, silent_mode) \
    X(ConfigOptionString, machine_pause_gcode) \
    X(ConfigOptionString, template_custom_gcode) \
    X(ConfigOptionEnum<NozzleType>, nozzle_type) \
    X(ConfigOptionInt, nozzle_hrc) \
    X(ConfigOptionBool, auxiliary_fan) \
    X(ConfigOptionBool, support_air_filtration) \
    X(ConfigOptionEnum<PrinterStructure>, printer_structure) \
    X(ConfigOptionBool, support_chamber_temp_control) \
    X(ConfigOptionBool, machine_LED_light_exist) \
    X(ConfigOptionBool, machine_platform_motion_enable) \
    X(ConfigOptionBool, use_firmware_retraction) \
    X(ConfigOptionBool, use_relative_e_distances) \
    X(ConfigOptionBool, accel_to_decel_enable) \
    X(ConfigOptionPercent, accel_to_decel_factor) \
    X(ConfigOptionFloatOrPercent, initial_layer_travel_speed) \
    X(ConfigOptionBool, zkl_calib_mark_logo) \
    X(ConfigOptionBool, disable_m73) \
    X(ConfigOptionFloat, cooling_tube_retraction) \
    X(ConfigOptionFloat, cooling_tube_length) \
    X(ConfigOptionBool, high_current_on_filament_swap) \
    X(ConfigOptionFloat, parking_pos_retraction) \
    X(ConfigOptionFloat, extra_loading_move) \
    X(ConfigOptionFloat, machine_load_filament_time) \
    X(ConfigOptionFloat, machine_unload_filament_time) \
    X(ConfigOptionFloats, filament_loading_speed) \
    X(ConfigOptionFloats, filament_loading_speed_start) \
    X(ConfigOptionFloats, filament_load_time) \
    X(ConfigOptionFloats, filament_unloading_speed) \
    X(ConfigOptionFloats, filament_unloading_speed_start) \
    X(ConfigOptionFloats, filament_toolchange_delay) \
    X(ConfigOptionFloats, filament_unload_time) \
    X(ConfigOptionInts, filament_cooling_moves) \
    X(ConfigOptionFloats, filament_cooling_initial_speed) \
    X(ConfigOptionFloats, filament_minimal_purge_on_wipe_tower) \
    X(ConfigOptionFloats, filament_cooling_final_speed) \
    X(ConfigOptionStrings, filament_ramming_parameters) \
    X(ConfigOptionBools, filament_multitool_ramming) \
    X(ConfigOptionFloats, filament_multitool_ramming_volume) \
    X(ConfigOptionFloats, filament_multitool_ramming_flow) \
    X(ConfigOptionBool, purge_in_prime_tower) \
    X(ConfigOptionBool, enable_filament_ramming) \
    X(ConfigOptionBool, support_multi_bed_types) \
    X(ConfigOptionStrings, small_area_infill_flow_compensation_model) \
    X(ConfigOptionBool, has_scarf_joint_seam)
// clang-format on

class GCodeConfig : public StaticPrintConfig {
public:
    // Hands each entry to the declaring macro, starting with ConfigOptionString and
    // before_layer_change_gcode. The list puts nothing between entries, so the macro passed in has
    // to bring its own semicolons. The order of the list is the order of declaration and hence of
    // construction, and a name listed twice does not compile.
    PLYVEX_GCODE_CONFIG_MEMBERS(PLYVEX_DECLARE_CONFIG_MEMBER)

    template <class Outer>
    static void register_members([[maybe_unused]] StaticConfigCache<Outer>& cache){
        // The registering macro is given just a type and a name; anything else it uses, such as
        // `cache` or `Outer`, it must find by name in this function, so keep both names. `Outer`
        // is the class whose cache is being filled, which lets a composing class pass its own
        // cache on to its bases, as FullPrintConfig does. The brace at the end of the line closes
        // the function body.
        PLYVEX_GCODE_CONFIG_MEMBERS(PLYVEX_REGISTER_CONFIG_MEMBER)}

    // No semicolon follows the macro, so the constructor below is a separate member despite its
    // indentation. Its int is unnamed and its value ignored: it only selects this constructor over
    // the default one, and `explicit` keeps a plain number from turning into a configuration.
    PLYVEX_STATIC_PRINT_CONFIG_INTERFACE(GCodeConfig)
        // Zero values everywhere; composes classes and builds the defaults instance.
        explicit GCodeConfig(int) {}
};

} // namespace Plyvex

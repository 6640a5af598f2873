// Which steps a changed option key makes stale.

#include "engine/print/Print.hpp"
#include "engine/utils/SortUnique.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace Plyvex {
namespace {

using KeySet = std::unordered_set<std::string_view>;

// Keys read only while writing G-code.
const KeySet& gcode_only_keys() {
    // Built once, on the first call, and shared by later calls. The views in the set point at
    // string literals, which live as long as the program; a key built at run time would leave a
    // dangling view here. A key belongs in this set only if no step before the export reads it,
    // since a change to it resets no other step by name.
    static const KeySet keys{
        "additional_cooling_fan_speed",
        "cool_special_cds_fan_speed",
        "cool_cds_fan_start_at_height",
        "reduce_crossing_wall",
        "max_travel_detour_distance",
        "printable_area",
        "bed_exclude_area",
        "thumbnail_size",
        "before_layer_change_gcode",
        "enable_pressure_advance",
        "pressure_advance",
        "enable_overhang_bridge_fan",
        "overhang_fan_speed",
        "overhang_fan_threshold",
        "slow_down_for_layer_cooling",
        "default_acceleration",
        "deretraction_speed",
        "close_fan_the_first_x_layers",
        "machine_end_gcode",
        "printing_by_object_gcode",
        "filament_end_gcode",
        "post_process",
        "extruder_clearance_height_to_rod",
        "extruder_clearance_height_to_lid",
        "extruder_clearance_radius",
        "extruder_colour",
        "extruder_offset",
        "filament_flow_ratio",
        "reduce_fan_stop_start_freq",
        "fan_cooling_layer_time",
        "full_fan_speed_layer",
        "fan_kickstart",
        "fan_speedup_overhangs",
        "fan_speedup_time",
        "filament_colour",
        "default_filament_colour",
        "filament_diameter",
        "filament_density",
        "filament_cost",
        "filament_notes",
        "outer_wall_acceleration",
        "inner_wall_acceleration",
        "initial_layer_acceleration",
        "top_surface_acceleration",
        "bridge_acceleration",
        "travel_acceleration",
        "sparse_infill_acceleration",
        "internal_solid_infill_acceleration",
        "cool_plate_temp_initial_layer",
        "eng_plate_temp_initial_layer",
        "hot_plate_temp_initial_layer",
        "textured_plate_temp_initial_layer",
        "gcode_add_line_number",
        "layer_change_gcode",
        "time_lapse_gcode",
        "fan_min_speed",
        "fan_max_speed",
        "printable_height",
        "slow_down_min_speed",
        "max_volumetric_extrusion_rate_slope",
        "max_volumetric_extrusion_rate_slope_segment_length",
        "reduce_infill_retraction",
        "filename_format",
        "retraction_minimum_travel",
        "retract_before_wipe",
        "retract_when_changing_layer",
        "retraction_length",
        "retract_length_toolchange",
        "z_hop",
        "retract_lift_above",
        "retract_lift_below",
        "retract_lift_enforce",
        "retract_restart_extra",
        "retract_restart_extra_toolchange",
        "retraction_speed",
        "use_firmware_retraction",
        "slow_down_layer_time",
        "standby_temperature_delta",
        "machine_start_gcode",
        "filament_start_gcode",
        "change_filament_gcode",
        "wipe",
        "wipe_distance",
        "curr_bed_type",
        "nozzle_volume",
        "nozzle_hrc",
        "required_nozzle_HRC",
        "upward_compatible_machine",
        "is_infill_first",
        "chamber_temperature",
        "thumbnails",
        "thumbnails_format",
        "seam_gap",
        "role_based_wipe_speed",
        "wipe_speed",
        "use_relative_e_distances",
        "accel_to_decel_enable",
        "accel_to_decel_factor",
        "wipe_on_loops",
        "gcode_comments",
        "gcode_label_objects",
        "exclude_object",
        "support_material_interface_fan_speed",
        "single_extruder_multi_material_priming",
        "activate_air_filtration",
        "during_print_exhaust_fan_speed",
        "complete_print_exhaust_fan_speed",
        "activate_chamber_temp_control",
        "manual_filament_change",
        "disable_m73",
        "acceleration_limit_mess_enable",
        "acceleration_limit_mess",
        "speed_limit_to_height_enable",
        "speed_limit_to_height",
        "material_flow_dependent_temperature",
        "material_flow_temp_graph",
    };
    return keys;
}

// Keys of the skirt, the draft shield and the wipe tower's placement.
const KeySet& skirt_keys() {
    // The tower's position and rotation sit here, apart from its size and purge keys in
    // tool_change_keys(), so moving the tower names the skirt and brim step but not the wipe tower
    // step.
    static const KeySet keys{"skirt_loops",  "skirt_speed",    "skirt_height",
                             "draft_shield", "skirt_distance", "ooze_prevention",
                             "wipe_tower_x", "wipe_tower_y",   "wipe_tower_rotation_angle"};
    return keys;
}

// Keys that change how the object is sliced.
const KeySet& slicing_keys() {
    // The costliest of the known groups: the slice step is reset on every object, and the steps
    // built on the slices go with it.
    static const KeySet keys{"initial_layer_print_height", "nozzle_diameter", "filament_shrink",
                             "resolution", "spiral_mode"};
    return keys;
}

// Keys of tool changes, temperatures and the prime tower.
const KeySet& tool_change_keys() {
    // These keys name print steps only, so the objects' slices, walls and infill are not reset by
    // them directly.
    static const KeySet keys{
        "print_sequence",
        "filament_type",
        "nozzle_temperature_initial_layer",
        "filament_minimal_purge_on_wipe_tower",
        "filament_max_volumetric_speed",
        "filament_loading_speed",
        "filament_loading_speed_start",
        "filament_unloading_speed",
        "filament_unloading_speed_start",
        "filament_toolchange_delay",
        "filament_cooling_moves",
        "filament_cooling_initial_speed",
        "filament_cooling_final_speed",
        "filament_ramming_parameters",
        "filament_multitool_ramming",
        "filament_multitool_ramming_volume",
        "filament_multitool_ramming_flow",
        "gcode_flavor",
        "single_extruder_multi_material",
        "nozzle_temperature",
        "cool_plate_temp",
        "eng_plate_temp",
        "hot_plate_temp",
        "textured_plate_temp",
        "enable_prime_tower",
        "prime_tower_width",
        "prime_tower_brim_width",
        "first_layer_print_sequence",
        "wipe_tower_bridging",
        "wipe_tower_no_sparse_layers",
        "flush_volumes_matrix",
        "prime_volume",
        "flush_into_infill",
        "flush_into_support",
        "initial_layer_infill_speed",
        "travel_speed",
        "travel_speed_z",
        "initial_layer_speed",
        "initial_layer_travel_speed",
        "slow_down_layers",
        "wipe_tower_cone_angle",
        "wipe_tower_extra_spacing",
        "wipe_tower_extruder",
        "wiping_volumes_extruders",
        "enable_filament_ramming",
        "purge_in_prime_tower",
        "z_offset",
        "support_multi_bed_types",
    };
    return keys;
}

// Keys of which filaments may print support.
const KeySet& support_filament_keys() {
    // A change here reaches both levels: the objects' support and the print's wipe tower.
    static const KeySet keys{"filament_soluble", "filament_is_support",
                             "independent_support_layer_height"};
    return keys;
}

// Keys that change the paths of every layer but not the slices.
const KeySet& path_keys() {
    // A key that also alters the outlines of the layers belongs in slicing_keys() instead, because
    // the steps chosen for this group leave the slice step out.
    static const KeySet keys{"initial_layer_line_width", "min_layer_height", "max_layer_height",
                             "enable_arc_fitting",       "print_order",      "wall_sequence"};
    return keys;
}

} // namespace

// Works in two passes: the keys are first turned into lists of steps, then each listed step is
// reset once however many keys asked for it. A key without a rule is the exception and resets
// everything at once. The object resets expect the caller to hold the print's state mutex. Without
// keys nothing is reset and the result is false.
bool Print::reset_steps_for_changed_options(std::span<const std::string> keys) {
    using enum PrintObjectStep;
    std::vector<PrintStep> steps;
    std::vector<PrintObjectStep> object_steps;
    bool changed = false;
    for (const std::string& key : keys) {
        // The sets are tried in order and the first match decides, so a key entered in two sets
        // would follow only the earlier one. The lookup views the string without copying it.
        if (gcode_only_keys().contains(key)) {
            steps.push_back(PrintStep::GCodeExport);
        } else if (skirt_keys().contains(key)) {
            steps.push_back(PrintStep::SkirtBrim);
        } else if (slicing_keys().contains(key)) {
            // No print step is listed beside it: reset_step also resets what is built on the
            // slices, and then always the wipe tower and the export.
            object_steps.push_back(Slice);
        } else if (tool_change_keys().contains(key)) {
            steps.push_back(PrintStep::WipeTower);
            steps.push_back(PrintStep::SkirtBrim);
        } else if (support_filament_keys().contains(key)) {
            steps.push_back(PrintStep::WipeTower);
            // The simplified support paths are derived from the support, so both steps are named
            // together.
            object_steps.insert(object_steps.end(), {Support, SimplifySupportPaths});
        } else if (path_keys().contains(key)) {
            // Each path step is listed by name, while Slice is absent so that the existing slices
            // can be used again.
            object_steps.insert(object_steps.end(),
                                {Walls, CurledExtrusions, Infill, Support, SimplifyWallPaths,
                                 SimplifyInfillPaths, SimplifySupportPaths});
            steps.push_back(PrintStep::SkirtBrim);
        } else if (key == "z_hop_types") {
            // Only the type of the hop needs the overhang areas found again; the height, z_hop, is
            // among the keys that touch the export alone.
            object_steps.push_back(DetectOverhangsForLift);
        } else {
            // The safe fallback for a key that was added without a rule here: it costs a full
            // recalculation but leaves no stale result. The loop still goes on to the remaining
            // keys.
            changed |= reset_all_steps();
        }
    }
    // For example, skirt_loops, prime_volume and wipe_speed together collect SkirtBrim, WipeTower,
    // SkirtBrim and GCodeExport, which become three distinct steps.
    sort_unique(steps);
    // The |= form makes the call even when changed is already true; a short-circuiting || would
    // skip the remaining resets.
    for (PrintStep step : steps)
        changed |= invalidate_print_step(step);
    sort_unique(object_steps);
    // Print settings are common to all objects, so each step is reset on every one. With two
    // objects, a changed wall_sequence gives seven steps and so 14 calls. Without objects this
    // does nothing, and a slicing key alone then returns false.
    for (PrintObjectStep step : object_steps)
        for (PrintObject* object : m_objects)
            changed |= object->reset_step(step);
    return changed;
}

} // namespace Plyvex

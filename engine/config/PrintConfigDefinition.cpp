/*
 * Builds the table of print options once and hands it out as a shared constant. The constructor
 * alternates between adding a group of definitions and tagging them with a technology. A tagging
 * pass touches only entries still unassigned, so each pass has to follow its own group directly.
 * The key lists for extruders are fixed texts, independent of the definitions.
 */
#include "engine/config/PrintConfigDefinition.hpp"

namespace Plyvex {

PrintConfigDefinition::PrintConfigDefinition() {
    init_common_options();
    assign_technology(OptionTechnology::Any);
    init_fff_options();
    init_extruder_keys();
    assign_technology(OptionTechnology::FFF);
    init_sla_options();
    assign_technology(OptionTechnology::SLA);
}

void PrintConfigDefinition::assign_technology(OptionTechnology technology) {
    for (auto& entry : options)
        if (entry.second.technology == OptionTechnology::Unassigned)
            entry.second.technology = technology;
}

// The filament overrides come last because they copy retraction options that must already be in
// the table; a missing one throws.
void PrintConfigDefinition::init_fff_options() {
    init_fff_bed_shell_and_bridge_options();
    init_fff_wall_extruder_and_filament_options();
    init_fff_motion_and_gcode_options();
    init_fff_machine_limit_and_cooling_options();
    init_fff_retraction_seam_and_support_options();
    init_fff_support_tower_and_wall_generator_options();
    init_fff_filament_overrides();
}

void PrintConfigDefinition::init_extruder_keys() {
    per_extruder_keys_ = {"nozzle_diameter",
                          "min_layer_height",
                          "max_layer_height",
                          "extruder_offset",
                          "retraction_length",
                          "z_hop",
                          "z_hop_types",
                          "retract_lift_above",
                          "retract_lift_below",
                          "retract_lift_enforce",
                          "retraction_speed",
                          "deretraction_speed",
                          "retract_before_wipe",
                          "retract_restart_extra",
                          "retraction_minimum_travel",
                          "wipe",
                          "wipe_distance",
                          "retract_when_changing_layer",
                          "retract_length_toolchange",
                          "retract_restart_extra_toolchange",
                          "extruder_colour",
                          "default_filament_profile"};
    // A subset of the list above, in alphabetical order. The same 14 names are the base keys in
    // init_fff_filament_overrides, so a change here usually needs one there too.
    per_extruder_retract_keys_ = {"deretraction_speed",
                                  "retract_before_wipe",
                                  "retract_lift_above",
                                  "retract_lift_below",
                                  "retract_lift_enforce",
                                  "retract_restart_extra",
                                  "retract_when_changing_layer",
                                  "retraction_length",
                                  "retraction_minimum_travel",
                                  "retraction_speed",
                                  "wipe",
                                  "wipe_distance",
                                  "z_hop",
                                  "z_hop_types"};
}

const PrintConfigDefinition& print_config_def() {
    // Built on the first call; C++ makes concurrent first callers wait until construction is
    // complete. If the constructor throws, the next call tries again.
    static const PrintConfigDefinition table;
    return table;
}

} // namespace Plyvex

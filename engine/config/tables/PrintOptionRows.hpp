#pragma once

// The rows of the print option table, by group, and the regular families that are built
// by loops over their members.

#include "engine/config/tables/PrintOptionRow.hpp"

#include <span>

namespace Plyvex {

std::span<const PrintOptionRow> common_option_rows();

std::span<const PrintOptionRow> fff_bed_shell_and_bridge_rows();
std::span<const PrintOptionRow> fff_wall_extruder_and_filament_rows();
std::span<const PrintOptionRow> fff_motion_and_gcode_rows();
std::span<const PrintOptionRow> fff_machine_limit_and_cooling_rows();
std::span<const PrintOptionRow> fff_retraction_seam_and_support_rows();
std::span<const PrintOptionRow> fff_support_tower_and_wall_generator_rows();

std::span<const PrintOptionRow> sla_option_rows();

// Bed temperatures of each plate type, for the first and for the other layers.
void add_plate_temperature_options(ConfigDefinition& table);
// Speeds of the four overhang ranges.
void add_overhang_speed_options(ConfigDefinition& table);
// Speed, acceleration and jerk limits of each machine axis.
void add_machine_axis_limit_options(ConfigDefinition& table);
// The resin printer's and material's scaling corrections of each axis.
void add_resin_axis_correction_options(ConfigDefinition& table);

} // namespace Plyvex

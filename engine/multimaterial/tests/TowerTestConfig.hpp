/*
 * Builds a new PrintConfig on each call, so a test can overwrite options in its own copy without
 * affecting another test. In the per-filament lists the position is the tool number: index 1 is
 * PETG at 240 degrees, or 245 on the initial layer.
 */
#pragma once

// Three filaments (PLA, PETG, PVA) on a 35 mm tower with a 3 mm brim: the print
// options the towers' tests start from.

#include "engine/config/static/PrintConfig.hpp"

namespace Plyvex {

inline PrintConfig tower_test_three_filaments() {
    PrintConfig config;
    config.filament_type.values = {"PLA", "PETG", "PVA"};
    config.filament_soluble.values = {0, 0, 0};
    config.filament_is_support.values = {0, 0, 0};
    config.filament_diameter.values = {1.75, 1.75, 1.75};
    config.filament_max_volumetric_speed.values = {0, 0, 0};
    config.nozzle_diameter.values = {0.4, 0.4, 0.4};
    config.nozzle_temperature.values = {210, 240, 215};
    config.nozzle_temperature_initial_layer.values = {215, 245, 220};
    // The two ramming lists hold one value instead of three; a test that needs a value per
    // filament replaces the whole list.
    config.filament_multitool_ramming_flow.values = {10};
    config.filament_multitool_ramming_volume.values = {10};
    config.wipe_tower_x.values = {15};
    config.wipe_tower_y.values = {220};
    config.prime_tower_width.value = 35;
    config.prime_tower_brim_width.value = 3;
    config.wipe_tower_cone_angle.value = 0;
    config.wipe_tower_extra_spacing.value = 100;
    config.wipe_tower_bridging.value = 10;
    config.travel_speed.value = 200;
    config.initial_layer_speed.value = 30;
    config.enable_filament_ramming.value = true;
    return config;
}

} // namespace Plyvex

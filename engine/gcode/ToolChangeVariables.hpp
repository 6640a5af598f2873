#pragma once

// The variables a change-filament template sees: the old and new filament, where the
// nozzle is after the change, how much to flush and the road to the change position.

#include "engine/config/DynamicConfig.hpp"
#include "engine/geometry/Vec.hpp"

#include <array>

namespace Plyvex {

struct ToolChangeVariables {
    // -1 when no tool was in use.
    int previous_extruder = -1;
    int next_extruder = 0;
    int layer_num = 0;
    float layer_z = 0;
    float max_layer_z = 0;
    bool relative_e_axis = false;
    int toolchange_count = 0;
    float old_retract_length = 0;
    float new_retract_length = 0;
    float old_retract_length_toolchange = 0;
    float new_retract_length_toolchange = 0;
    int old_filament_temp = 0;
    int new_filament_temp = 0;
    float x_after_toolchange = 0;
    float y_after_toolchange = 0;
    float z_after_toolchange = 0;
    // mm³ to flush, and the filament length that makes it.
    float flush_volume = 0;
    float flush_length = 0;
    int old_filament_e_feedrate = 200;
    int new_filament_e_feedrate = 100;
    std::array<Vec2d, 3> travel_points{Vec2d::Zero(), Vec2d::Zero(), Vec2d::Zero()};

    // Every variable as a template override. The flush is split into up to four equal
    // parts of at most about 135 mm³; "flush_length" itself only when `with_flush_length`.
    DynamicConfig to_config(bool with_flush_length) const;
};

// Cross-section of a filament, mm², in single precision.
float filament_area(double diameter);
// E feed rate (mm/min) for a volumetric speed limit over a filament area: 100 when the
// limit gives nothing or the area is empty.
int filament_e_feedrate(double max_volumetric_speed, float area);
// Filament length that carries `volume`; 0 over an empty area, which a zero diameter gives.
float filament_length_for(float volume, float area);

} // namespace Plyvex

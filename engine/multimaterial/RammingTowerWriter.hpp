#pragma once

// The tower G-code composer of the ramming tower: the tower writer with the
// firmware's own commands, filament-only moves and load moves of limited x speed.

#include "engine/multimaterial/TowerGCodeWriter.hpp"

#include <cstdint>

namespace Plyvex {

class RammingTowerWriter : public TowerGCodeWriter {
public:
    // `flavour` is the "gcode_flavor" value. Header numbers print like a stream;
    // lines reading "G1" alone are dropped.
    RammingTowerWriter(float layer_height, float line_width, uint8_t flavour,
                       const std::vector<TowerFilamentParams>& filaments);

    // Feeds e (mm) at e_speed (mm/s) while moving along x towards x_target, at
    // most max_x_speed mm/s; neither counted nor capped.
    RammingTowerWriter& load_move_x(float x_target, float e, float e_speed, float max_x_speed);
    RammingTowerWriter& reset_extruder() {
        append("G92 E0\n");
        return *this;
    }
    RammingTowerWriter& set_temperature(int temperature);
    // mA: "M906" on RepRap firmwares, nothing on Klipper-like ones, "M907" otherwise.
    RammingTowerWriter& set_motor_current(int milliamps);
    RammingTowerWriter& restore_speed_factor();
    RammingTowerWriter& disable_pressure_advance();
    // Seconds; nothing for 0.
    RammingTowerWriter& dwell(float seconds);

    uint8_t flavour() const { return flavour_; }
    float z = 0;

private:
    uint8_t flavour_;
};

} // namespace Plyvex

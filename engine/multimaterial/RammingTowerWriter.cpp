/*
 * Writes the ramming tower's firmware commands and its load moves as G-code text. The flavour
 * given to the constructor picks the command where firmwares differ, and the two helpers below
 * group the flavours that share a syntax.
 */
#include "engine/multimaterial/RammingTowerWriter.hpp"

#include "engine/config/options/Enumerations.hpp"

#include <cmath>

namespace Plyvex {

namespace {

bool ramming_reprap_flavour(uint8_t f) {
    return f == gcfRepRapFirmware || f == gcfRepRapSprinter;
}

bool ramming_klipper_flavour(uint8_t f) {
    return f == gcfKlipper || f == gcfNorvantaOS;
}

} // namespace

RammingTowerWriter::RammingTowerWriter(float layer_height, float line_width, uint8_t flavour,
                                       const std::vector<TowerFilamentParams>& filaments)
    : TowerGCodeWriter(layer_height, line_width, filaments, true), flavour_(flavour) {
    set_drop_bare_moves(true);
}

RammingTowerWriter& RammingTowerWriter::load_move_x(float x_target, float e, float e_speed,
                                                    float max_x_speed) {
    // The feed sets the time and x has to fit into it. 10 mm at 10 mm/s lasts 1 s, so a target 80
    // mm away at a limit of 50 mm/s is cut to a 50 mm move at F3000. The move may thus end short
    // of x_target, and callers that need the exact x must travel there afterwards.
    const float t = std::fabs(e / e_speed);
    float dx = std::fabs(x_target - x());
    float vx = t > 0.f ? dx / t : 0.f;
    if (vx > max_x_speed) {
        dx = t * max_x_speed;
        vx = max_x_speed;
    }
    move(x() + (x_target > x() ? dx : -dx), y(), e, vx * 60.f, false, false);
    return *this;
}

RammingTowerWriter& RammingTowerWriter::set_temperature(int temperature) {
    append("M104 S" + std::to_string(temperature) + "\n");
    return *this;
}

RammingTowerWriter& RammingTowerWriter::set_motor_current(int milliamps) {
    if (ramming_klipper_flavour(flavour_))
        return *this;
    append((ramming_reprap_flavour(flavour_) ? "M906 E" : "M907 E") + std::to_string(milliamps) +
           "\n");
    return *this;
}

RammingTowerWriter& RammingTowerWriter::restore_speed_factor() {
    // Pairs with the "M220 B" that make_tool_change writes for the same two flavours.
    if (flavour_ == gcfMarlinLegacy || flavour_ == gcfMarlinFirmware)
        append("M220 R\n");
    return *this;
}

RammingTowerWriter& RammingTowerWriter::disable_pressure_advance() {
    if (ramming_reprap_flavour(flavour_))
        append("M572 D" + std::to_string(tool()) + " S0\n");
    else if (ramming_klipper_flavour(flavour_))
        append("SET_PRESSURE_ADVANCE ADVANCE=0\n");
    else
        append("M900 K0\n");
    return *this;
}

RammingTowerWriter& RammingTowerWriter::dwell(float seconds) {
    if (seconds == 0.f)
        return *this;
    std::string line = "G4 S";
    append_fixed(line, double(seconds), 3);
    append(line + "\n");
    return *this;
}

} // namespace Plyvex

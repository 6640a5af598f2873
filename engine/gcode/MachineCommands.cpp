// The writer's commands that set the machine rather than move it: temperatures, fans,
// accelerations, jerk, velocity limits, pressure advance and progress.

#include "engine/gcode/GCodeEmitter.hpp"
#include "engine/gcode/MoveLineBuilder.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FixedPointText.hpp"
#include "engine/utils/NumberText.hpp"

#include <cmath>

namespace Plyvex {

namespace {

// A double with `digits` significant digits, in fixed notation (a firmware reads no exponent):
// "9", "8.5", "0.045", "0.00005". Not-a-number and infinity are an error naming `what`.
std::string machine_number(double value, int digits, const char* what) {
    // Checked before formatting, so that "nan" or "inf" cannot end up as a command's argument.
    if (!std::isfinite(value))
        throw RuntimeError(std::string("G-code: the ") + what + " is " +
                           float_to_string_decimal_point(value) + ", not a finite number");
    return significant_decimal_text(value, digits);
}

bool makerware_like(GCodeFlavor f) {
    return f == gcfMakerWare || f == gcfSailfish;
}

} // namespace

// Progress as a whole percent, rounded half up, for the flavors that makerware_like() accepts
// unless M73 is disabled: 1 of 3 gives "M73 P33".
std::string GCodeEmitter::emit_progress(unsigned done, unsigned total, bool allow_100) const {
    if (!makerware_like(flavor()) || config_.disable_m73.value)
        return {};
    // Nothing to do counts as done.
    unsigned percent = total == 0 ? 100 : unsigned(std::floor(100.0 * done / total + 0.5));
    // Rounding reaches 100 early: 199 of 200 is 99.5 and rounds to 100, so it is held at 99 until
    // the caller allows the end value.
    if (!allow_100 && percent >= 100)
        percent = 99;
    std::string text = "M73 P" + std::to_string(percent);
    if (comment_gcode_lines)
        text += " ; update progress";
    return text + '\n';
}

// Joins up to three parts: the set command, the tool and, where the set command does not block, a
// separate M116. With `names_tool` set, waiting for 210 on tool 1 gives "M109 S210 T1" on Marlin,
// but "G10 S210 P1" followed by M116 on RepRapFirmware.
std::string NozzleTemperatureFormat::command(const std::string& temperature, bool wait,
                                             int tool) const {
    const GCodeFlavor f = flavor;
    // These flavors get no text at all for a wait, so the target has to be set by a call without
    // `wait`.
    if (wait && makerware_like(f))
        return {};
    const bool waits_itself = wait && f != gcfRepRapFirmware && f != gcfTeacup;
    std::string text = waits_itself ? "M109" : f == gcfRepRapFirmware ? "G10" : "M104";
    text += (f == gcfMach3 || f == gcfMachinekit) ? " P" : " S";
    text += temperature;
    // -1 stands for no particular tool. The makerware_like() flavors get the number even when
    // `names_tool` is off.
    if (tool != -1 && (names_tool || makerware_like(f)))
        text += (f == gcfRepRapFirmware ? " P" : " T") + std::to_string(tool);
    text += waits_itself ? " ; set nozzle temperature and wait for it to be reached\n"
                         : " ; set nozzle temperature\n";
    if (wait && (f == gcfRepRapFirmware || f == gcfTeacup))
        text += "M116 ; wait for temperature to be reached\n";
    return text;
}

NozzleTemperatureFormat GCodeEmitter::nozzle_temperature_format() const {
    // The tool is named only if there are several extruders and they are not a single one fed with
    // several materials.
    return {flavor(), multiple_extruders_ && !single_extruder_multi_material_};
}

// Nothing is remembered here, unlike for the bed: a repeated call writes the same text again.
std::string GCodeEmitter::emit_nozzle_temperature(int temperature, bool wait, int tool) const {
    return nozzle_temperature_format().command(std::to_string(temperature), wait, tool);
}

std::string GCodeEmitter::emit_nozzle_temperature(double temperature, bool wait, int tool) const {
    // The negated >= also refuses not-a-number, which fails every ordered comparison; infinity
    // passes it and needs the second test.
    if (!(temperature >= 0) || !std::isfinite(temperature))
        throw RuntimeError("G-code: the nozzle temperature is " +
                           float_to_string_decimal_point(temperature) +
                           ", not a finite number of 0 or more");
    return nozzle_temperature_format().command(fixed_decimal_text(temperature, 1), wait, tool);
}

std::string GCodeEmitter::emit_bed_temperature(unsigned temperature, bool wait) {
    // Skipped when the target is unchanged and there is nothing left to wait for. 60 without
    // waiting writes M140; 60 with waiting then still writes M190, because the target was not yet
    // waited for; after that, 60 is dropped either way.
    if (last_bed_temperature_ == temperature && (!wait || bed_temperature_reached_))
        return {};
    last_bed_temperature_ = temperature;
    bed_temperature_reached_ = wait;
    return std::string(wait ? "M190" : "M140") + " S" + std::to_string(temperature) +
           (wait ? " ; set bed temperature and wait for it to be reached\n"
                 : " ; set bed temperature\n");
}

std::string GCodeEmitter::emit_chamber_temperature(int temperature, bool wait) const {
    if (!wait)
        return "M141 S" + std::to_string(temperature) + ";set chamber_temperature\n";
    std::string text;
    // The fan goes to full speed before the command that blocks and to 0 after it, so it runs
    // during the whole wait. It does not return to an earlier speed.
    if (config_.auxiliary_fan.value)
        text += "M106 P2 S255 \n";
    text += "M191 S" + std::to_string(temperature) +
            " ;set chamber_temperature and wait for it to be reached\n";
    if (config_.auxiliary_fan.value)
        text += "M106 P2 S0 \n";
    return text;
}

std::string GCodeEmitter::fan_command(GCodeFlavor flavor, unsigned speed_percent) {
    std::string text;
    if (speed_percent > 0) {
        // The fraction is cut off: 50 gives 127.75 and so 127, and 100 gives 255.5 and so 255.
        const unsigned n = unsigned(speed_percent * 255.5 / 100);
        if (makerware_like(flavor))
            text = "M126";
        else if (flavor == gcfMach3 || flavor == gcfMachinekit)
            text = "M106 P" + std::to_string(n);
        else
            text = "M106 S" + std::to_string(n);
        if (comment_gcode_lines)
            text += " ; enable fan";
    } else {
        text = makerware_like(flavor) ? "M127" : "M106 S0";
        if (comment_gcode_lines)
            text += " ; disable fan";
    }
    return text + '\n';
}

std::string GCodeEmitter::auxiliary_fan_command(unsigned speed_percent) {
    // Integer arithmetic: 50 gives 12750 / 100 = 127. The multiplication has to come first, as 50
    // / 100 would already be 0.
    std::string text = "M106 P2 S" + std::to_string(speed_percent * 255 / 100);
    if (comment_gcode_lines)
        text += speed_percent != 0 ? " ; enable additional fan " : " ; disable additional fan ";
    return text + '\n';
}

// Without `add_newline` the caller has to end the line itself.
std::string GCodeEmitter::exhaust_fan_command(unsigned speed_percent, bool add_newline,
                                              bool first_fan) {
    std::string text = std::string("M106") + (first_fan ? " P1" : " P3") + " S" +
                       std::to_string(unsigned(speed_percent / 100.0 * 255));
    if (add_newline)
        text += '\n';
    return text;
}

// Writes an acceleration only if, once capped, it differs from the last one in its slot. With a
// cap of 5000 and 5000 already set, a request for 8000 writes nothing. A cap of 0 means no limit.
std::string GCodeEmitter::emit_acceleration(AccelerationKind kind, unsigned acceleration) {
    const bool print = kind == AccelerationKind::Print;
    const unsigned cap = print ? max_print_acceleration_ : max_travel_acceleration_;
    if (cap != 0 && acceleration > cap)
        acceleration = cap;
    // Without a travel acceleration in the flavor, travel shares the print slot: print 5000,
    // travel 8000, print 5000 writes three commands, since the travel value has replaced the
    // first. With a slot of its own, the third is dropped.
    const bool travel_slot = !print && flavor_has_travel_acceleration(flavor());
    unsigned& last = travel_slot ? last_travel_acceleration_ : last_print_acceleration_;
    if (acceleration == 0 || acceleration == last)
        return {};
    last = acceleration;

    std::string text;
    const std::string a = std::to_string(acceleration);
    if (klipper_like()) {
        text = "SET_VELOCITY_LIMIT ACCEL=" + a;
        // The factor is a percentage: an acceleration of 10000 at a factor of 50 gives
        // ACCEL_TO_DECEL=5000.
        if (config_.accel_to_decel_enable.value) {
            text += " ACCEL_TO_DECEL=" +
                    machine_number(acceleration * config_.accel_to_decel_factor.value / 100, 6,
                                   "acceleration to deceleration");
            if (comment_gcode_lines)
                text += " ; adjust ACCEL_TO_DECEL";
        }
    } else if (flavor() == gcfRepRapFirmware || flavor() == gcfMarlinFirmware) {
        text = (travel_slot ? "M204 T" : "M204 P") + a;
    } else if (flavor() == gcfRepetier) {
        text = (travel_slot ? "M202 X" : "M201 X") + a + " Y" + a;
    } else {
        text = "M204 S" + a;
    }
    if (comment_gcode_lines)
        text += " ; adjust acceleration";
    return text + '\n';
}

std::string GCodeEmitter::emit_jerk(double jerk) {
    // Tested first, because not-a-number would pass the comparisons below and be stored in
    // last_jerk_ before machine_number() refuses it.
    if (std::isnan(jerk))
        throw RuntimeError("G-code: the jerk is " + float_to_string_decimal_point(jerk) +
                           ", not a finite number");
    if (max_xy_jerk_ > 0)
        jerk = std::min(jerk, max_xy_jerk_);
    // The comparison is with the last written value, not the last requested one, so tiny changes
    // add up until they reach 0.0001 and are written.
    if (jerk < 0.01 || std::abs(jerk - last_jerk_) < 0.0001)
        return {};
    last_jerk_ = jerk;
    const std::string j = machine_number(jerk, 6, "jerk");
    std::string text =
        klipper_like() ? "SET_VELOCITY_LIMIT SQUARE_CORNER_VELOCITY=" + j : "M205 X" + j + " Y" + j;
    // Z and E go out at their configured maximum whatever `jerk` is, and only along with a new XY
    // value.
    if (mirel_printer && mirel_model_name)
        text += " Z" + machine_number(max_z_jerk_, 2, "Z jerk") + " E" +
                machine_number(max_e_jerk_, 2, "E jerk");
    if (comment_gcode_lines)
        text += " ; adjust jerk";
    return text + '\n';
}

// Does the work of emit_acceleration() for printing and of emit_jerk() in a single line. It shares
// last_print_acceleration_ and last_jerk_ with them, so a value set through one method is not
// repeated by the other.
std::string GCodeEmitter::emit_velocity_limit(unsigned acceleration, double jerk) {
    if (!klipper_like())
        throw RuntimeError("set_accel_and_jerk() is only supported by Klipper");
    std::string text = "SET_VELOCITY_LIMIT";
    bool written = false;
    if (max_print_acceleration_ != 0 && acceleration > max_print_acceleration_)
        acceleration = max_print_acceleration_;
    if (acceleration != 0 && acceleration != last_print_acceleration_) {
        text += " ACCEL=" + std::to_string(acceleration);
        if (config_.accel_to_decel_enable.value)
            text += " ACCEL_TO_DECEL=" +
                    machine_number(acceleration * config_.accel_to_decel_factor.value / 100, 6,
                                   "acceleration to deceleration");
        last_print_acceleration_ = acceleration;
        written = true;
    }
    if (max_xy_jerk_ > 0)
        jerk = std::min(jerk, max_xy_jerk_);
    // Not-a-number is let in so that machine_number() raises the error; both comparisons are false
    // for it and would drop it silently.
    if (std::isnan(jerk) || (jerk > 0.01 && std::abs(jerk - last_jerk_) >= 0.0001)) {
        text += " SQUARE_CORNER_VELOCITY=" + machine_number(jerk, 6, "jerk");
        last_jerk_ = jerk;
        written = true;
    }
    // Avoids a bare SET_VELOCITY_LIMIT without arguments when neither value needs writing.
    if (!written)
        return {};
    if (comment_gcode_lines)
        text += " ; adjust VELOCITY_LIMIT(accel/jerk)";
    return text + '\n';
}

// A negative factor writes nothing, while 0 is written like any other value.
std::string GCodeEmitter::emit_pressure_advance(double k) const {
    if (k < 0)
        return {};
    const std::string value = machine_number(k, 4, "pressure advance");
    // Decided ahead of the flavor, which then no longer matters.
    if (mirel_printer && mirel_model_name)
        return "M900 K" + value + " L1000 M10 ; Override pressure advance value\n";
    const char* command = klipper_like()                  ? "SET_PRESSURE_ADVANCE ADVANCE="
                          : flavor() == gcfRepRapFirmware ? "M572 D0 S"
                                                          : "M900 K";
    return command + value + "; Override pressure advance value\n";
}

} // namespace Plyvex

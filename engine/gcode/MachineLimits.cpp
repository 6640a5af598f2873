#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/NumberText.hpp"

namespace Plyvex {

namespace {

double first(const ConfigOptionFloats& option) {
    return option.values.empty() ? 0. : option.values.front();
}

// Rounded half up, as the firmware takes whole numbers.
std::string whole(double value) {
    return std::to_string(static_cast<int64_t>(value + 0.5));
}

} // namespace

void GCodeComposer::emit_machine_limits(GCodeOutputStream& stream, const Print& print) const {
    const PrintConfig& c = print.config();
    const GCodeFlavor flavor = c.gcode_flavor.value;
    if (!c.emit_machine_limits_to_gcode.value ||
        (flavor != gcfMarlinLegacy && flavor != gcfRepRapFirmware && flavor != gcfMarlinFirmware))
        return;
    // RepRapFirmware takes speeds and jerks per minute.
    const double f = flavor == gcfRepRapFirmware ? 60. : 1.;
    std::string text = "M201 X" + whole(first(c.machine_max_acceleration_x)) + " Y" +
                       whole(first(c.machine_max_acceleration_y)) + " Z" +
                       whole(first(c.machine_max_acceleration_z)) + " E" +
                       whole(first(c.machine_max_acceleration_e)) + "\n";
    text += "M203 X" + whole(first(c.machine_max_speed_x) * f) + " Y" +
            whole(first(c.machine_max_speed_y) * f) + " Z" +
            whole(first(c.machine_max_speed_z) * f) + " E" +
            whole(first(c.machine_max_speed_e) * f) + "\n";
    const std::string extruding = whole(first(c.machine_max_acceleration_extruding));
    const std::string retracting = whole(first(c.machine_max_acceleration_retracting));
    const std::string travel = whole(first(c.machine_max_acceleration_travel));
    if (flavor == gcfMarlinLegacy)
        text += "M204 P" + extruding + " R" + retracting + " T" + extruding + "\n";
    else if (flavor == gcfRepRapFirmware)
        text += "M204 P" + extruding + " T" + travel + " ; sets acceleration (P, T), mm/sec^2\n";
    else
        text += "M204 P" + extruding + " R" + retracting + " T" + travel +
                " ; sets acceleration (P, T) and retract acceleration (R), mm/sec^2\n";
    const auto jerk = [&](const ConfigOptionFloats& option) {
        return float_to_string_decimal_point(first(option) * f, 2);
    };
    text += std::string(flavor == gcfRepRapFirmware ? "M566" : "M205") + " X" +
            jerk(c.machine_max_jerk_x) + " Y" + jerk(c.machine_max_jerk_y) + " Z" +
            jerk(c.machine_max_jerk_z) + " E" + jerk(c.machine_max_jerk_e) +
            (flavor == gcfRepRapFirmware ? " ; sets the jerk limits, mm/min\n"
                                         : " ; sets the jerk limits, mm/sec\n");
    stream.write(text);
}

} // namespace Plyvex

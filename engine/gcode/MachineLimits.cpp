/*
 * Writes the printer's acceleration, speed and jerk limits as one block of M201, M203, M204 and
 * M205 or M566 lines. Values go from the print's config through checked_limit(), which throws on
 * bad ones; speeds and jerks are then scaled to the flavor's unit, and the results are rounded to
 * text. The block reaches the stream in one piece at the end, so a refused limit leaves none of it
 * written.
 */
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/Exception.hpp"
#include "engine/utils/FixedPointText.hpp"
#include "engine/utils/NumberText.hpp"
#include "engine/utils/SaturatedCast.hpp"

#include <cmath>
#include <cstdint>

namespace Plyvex {

namespace {

// The normal-mode value of a machine limit. Limits come from profiles: one that is negative
// or no finite number is refused, naming the option.
double checked_limit(const ConfigOptionFloats& option, const char* key) {
    // Only the first value of the option is used; an empty list counts as 0 and passes.
    const double value = option.values.empty() ? 0. : option.values.front();
    if (!std::isfinite(value) || value < 0)
        throw RuntimeError(std::string("Machine limit ") + key + " is " +
                           float_to_string_decimal_point(value) +
                           ": it must be a finite number of 0 or more");
    return value;
}

// Rounded half up, as the firmware takes whole numbers; a value past the integer range
// saturates instead of wrapping round to a negative one.
std::string whole(double value) {
    // 1500.5 becomes 1501 and 1500.4 becomes 1500.
    return std::to_string(saturated_cast<int64_t>(std::floor(value + 0.5)));
}

} // namespace

void GCodeComposer::emit_machine_limits(GCodeOutputStream& stream, const Print& print) const {
    const PrintConfig& c = print.config();
    const GCodeFlavor flavor = c.gcode_flavor.value;
    // Other flavors return before a limit is checked, so a bad value does not stop them here.
    if (!c.emit_machine_limits_to_gcode.value ||
        (flavor != gcfMarlinLegacy && flavor != gcfRepRapFirmware && flavor != gcfMarlinFirmware))
        return;
    // RepRapFirmware takes speeds and jerks per minute.
    const double f = flavor == gcfRepRapFirmware ? 60. : 1.;
    std::string text =
        "M201 X" +
        whole(checked_limit(c.machine_max_acceleration_x, "machine_max_acceleration_x")) + " Y" +
        whole(checked_limit(c.machine_max_acceleration_y, "machine_max_acceleration_y")) + " Z" +
        whole(checked_limit(c.machine_max_acceleration_z, "machine_max_acceleration_z")) + " E" +
        whole(checked_limit(c.machine_max_acceleration_e, "machine_max_acceleration_e")) + "\n";
    // The factor is applied after the check, so an error shows the number as the profile has it. A
    // limit of 200 mm/s is written as 12000 for RepRapFirmware.
    text += "M203 X" + whole(checked_limit(c.machine_max_speed_x, "machine_max_speed_x") * f) +
            " Y" + whole(checked_limit(c.machine_max_speed_y, "machine_max_speed_y") * f) + " Z" +
            whole(checked_limit(c.machine_max_speed_z, "machine_max_speed_z") * f) + " E" +
            whole(checked_limit(c.machine_max_speed_e, "machine_max_speed_e") * f) + "\n";
    // These three are read before the flavor is looked at, so a bad travel limit is refused even
    // for gcfMarlinLegacy, which does not write it.
    const std::string extruding = whole(
        checked_limit(c.machine_max_acceleration_extruding, "machine_max_acceleration_extruding"));
    const std::string retracting = whole(checked_limit(c.machine_max_acceleration_retracting,
                                                       "machine_max_acceleration_retracting"));
    const std::string travel =
        whole(checked_limit(c.machine_max_acceleration_travel, "machine_max_acceleration_travel"));
    // The legacy flavor gets the extruding value for T as well, and RepRapFirmware gets no R.
    if (flavor == gcfMarlinLegacy)
        text += "M204 P" + extruding + " R" + retracting + " T" + extruding + "\n";
    else if (flavor == gcfRepRapFirmware)
        text += "M204 P" + extruding + " T" + travel + " ; sets acceleration (P, T), mm/sec^2\n";
    else
        text += "M204 P" + extruding + " R" + retracting + " T" + travel +
                " ; sets acceleration (P, T) and retract acceleration (R), mm/sec^2\n";
    // Jerks keep two decimals because they can be small: whole() would turn 0.4 into 0.
    const auto jerk = [&](const ConfigOptionFloats& option, const char* key) {
        return fixed_decimal_text(checked_limit(option, key) * f, 2);
    };
    text += std::string(flavor == gcfRepRapFirmware ? "M566" : "M205") + " X" +
            jerk(c.machine_max_jerk_x, "machine_max_jerk_x") + " Y" +
            jerk(c.machine_max_jerk_y, "machine_max_jerk_y") + " Z" +
            jerk(c.machine_max_jerk_z, "machine_max_jerk_z") + " E" +
            jerk(c.machine_max_jerk_e, "machine_max_jerk_e") +
            (flavor == gcfRepRapFirmware ? " ; sets the jerk limits, mm/min\n"
                                         : " ; sets the jerk limits, mm/sec\n");
    stream.write(text);
}

} // namespace Plyvex

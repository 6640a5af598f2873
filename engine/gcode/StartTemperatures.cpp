/*
 * Writes the heating commands for the first layer, holding back those that the given G-code text
 * already contains. find_temperature_command scans that text line by line, and the three emit
 * methods use its answer to decide whether to write their own command. Bed, nozzles and the final
 * wait are checked separately, each with its own pair of M codes. The nozzle step also records the
 * chosen temperature when the material's temperature follows the flow.
 */
#include "engine/gcode/GCodeComposer.hpp"
#include "engine/gcode/GCodeOutputStream.hpp"
#include "engine/gcode/PlateTemperatures.hpp"
#include "engine/print/Print.hpp"
#include "engine/utils/PerExtruderValue.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace Plyvex {

namespace {

// A carriage return is not a blank here; s_word cuts the line at it instead.
bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The integer at the start of `text`, when there is one.
std::optional<int> leading_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and takes no plus sign, and a number too large for int is an
    // error, so these all give nothing. "210.5" gives 210, as parsing stops at the dot.
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The S value among the words of a command line's rest, up to its comment.
std::optional<int> s_word(std::string_view rest) {
    // Cutting at the semicolon keeps a remark such as "M104 S200 ; was S210" from changing the
    // value.
    rest = rest.substr(0, rest.find_first_of(";\r\n"));
    std::optional<int> value;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && blank(rest[i]))
            ++i;
        const size_t start = i;
        while (i < rest.size() && !blank(rest[i]))
            ++i;
        if (start == i || rest[start] != 'S')
            continue;
        // "S" may stand apart from its number.
        size_t at = start + 1;
        while (at < rest.size() && blank(rest[at]))
            ++at;
        // The last S with a number wins. In "S 210 T0" the scan jumps past 210 and goes on at T0;
        // in "S S5" the first S has no number, so the scan resumes after it and finds 5.
        if (const std::optional<int> v = leading_int(rest.substr(at))) {
            value = v;
            i = at;
            while (i < rest.size() && !blank(rest[i]))
                ++i;
        }
    }
    return value;
}

} // namespace

// Looks for M commands with either code and, with `include_g10`, for G10. The whole text is
// scanned and the last S value stays: "M104 S150" followed by "M109 S210" gives 210. `value` is -1
// when no matching command has an S value, even if the result is true.
bool find_temperature_command(const std::string& gcode, int code_a, int code_b, bool include_g10,
                              int& value) {
    value = -1;
    bool found = false;
    std::string_view text = gcode;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || (line.front() != 'M' && !(line.front() == 'G' && include_g10)))
            continue;
        const bool m = line.front() == 'M';
        line.remove_prefix(1);
        size_t digits = 0;
        // The code ends at the first non-digit, so "M104S200" is read as code 104 with "S200" left
        // for s_word.
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        const std::optional<int> code = leading_int(line.substr(0, digits));
        if (!code || (m ? *code != code_a && *code != code_b : *code != 10))
            continue;
        // An M command counts even without an S value, but a G10 only with one, since G10 has uses
        // other than setting a temperature.
        if (m)
            found = true;
        if (const std::optional<int> s = s_word(line.substr(digits))) {
            value = *s;
            found = true;
        }
    }
    return found;
}

void GCodeComposer::emit_first_layer_bed_temperature(GCodeOutputStream& stream, const Print& print,
                                                     const std::string& gcode, unsigned extruder,
                                                     bool wait) {
    const int temperature = plate_temperature(print.config(), true, extruder);
    // Made in any case, so the writer knows the bed's state.
    const std::string command =
        writer.emit_bed_temperature(unsigned(std::max(temperature, 0)), wait);
    int ignored;
    // Either M140 or M190 in the text is enough to hold the command back, whether or not it names
    // a temperature.
    if (!find_temperature_command(gcode, 140, 190, false, ignored))
        stream.write(command);
}

void GCodeComposer::emit_first_layer_extruder_temperatures(GCodeOutputStream& stream,
                                                           const Print& print,
                                                           const std::string& gcode,
                                                           unsigned extruder, bool wait) {
    const PrintConfig& pc = print.config();
    const bool follows_flow =
        pc.material_flow_dependent_temperature.value && !print.is_multi_colour();
    // Only a single-colour print with flow-dependent temperature keeps the value; otherwise the
    // stored temperature is left alone.
    const auto remember = [&](int temperature) {
        if (follows_flow)
            current_nozzle_temperature.store(temperature);
    };
    const std::vector<int32_t>& initial = pc.nozzle_temperature_initial_layer.values;
    int found = -1;
    // G10 is considered for RepRapFirmware alone, where it can set a tool's temperature. Without
    // an S value `found` stays -1, and the configured temperature is remembered instead.
    if (find_temperature_command(gcode, 104, 109, writer.flavor() == gcfRepRapFirmware, found)) {
        // The start G-code heats the nozzle itself; a value no nozzle reaches is a typo.
        remember(found >= 0 && found <= 999 ? found : entry_or_first(initial, extruder));
        return;
    }
    // The filaments share one nozzle here, so a single command for the starting extruder is
    // enough.
    if (pc.single_extruder_multi_material.value) {
        const int temperature = entry_or_first(initial, extruder);
        if (temperature > 0) {
            remember(temperature);
            stream.write(writer.emit_nozzle_temperature(temperature, wait, int(extruder)));
        }
        return;
    }
    // Temporary: the writer's extruders stand for the print's own list until the print
    // collects it.
    for (const Extruder& tool : writer.extruders()) {
        int temperature = entry_or_first(initial, tool.id());
        // Tools get the standby offset added: 210 with a delta of -40 is written as 170. A result
        // of 0 or less writes nothing for that tool.
        if (pc.ooze_prevention.value)
            temperature += pc.standby_temperature_delta.value;
        if (temperature > 0) {
            remember(temperature);
            stream.write(writer.emit_nozzle_temperature(temperature, wait, int(tool.id())));
        }
    }
}

void GCodeComposer::emit_first_extruder_wait(GCodeOutputStream& stream, const Print& print,
                                             const std::string& gcode, unsigned extruder,
                                             bool engine_waited) {
    int ignored;
    // Only a command that waits, M109 or M116, replaces this one; an M104 in the text starts
    // heating but does not hold the print back.
    if (engine_waited || find_temperature_command(gcode, 109, 116, false, ignored))
        return;
    const int temperature =
        entry_or_first(print.config().nozzle_temperature_initial_layer.values, extruder);
    if (temperature > 0)
        stream.write(writer.emit_nozzle_temperature(temperature, true, int(extruder)));
}

} // namespace Plyvex

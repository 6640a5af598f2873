/*
 * Picks out of a G-code text the lines that matter for cooling and records their place, words and
 * markers. The text is cut into lines, each is classed by how it starts, and moves and dwells go
 * on to helpers that share one number reader. Values stay as written apart from unit changes;
 * turning them into positions and times is left to CoolingBuffer. No state is kept between calls,
 * so the result depends on the arguments alone.
 */
#include "engine/gcode/CoolingLines.hpp"

#include "engine/gcode/CoolingMarkers.hpp"
#include "engine/gcode/CoolingSlowDown.hpp"
#include "engine/gcode/PlainDecimal.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace Plyvex {

// Tries the plain decimal reader first and falls back on the general parser. Returns the number of
// characters read, or 0 with `value` untouched when there is no usable number.
size_t read_cooling_number(std::string_view text, float& value) {
    double plain = 0;
    if (const char* end = read_plain_decimal(text.data(), text.data() + text.size(), plain)) {
        value = float(plain);
        return size_t(end - text.data());
    }
    size_t consumed = 0;
    const double parsed = parse_double_decimal_point(text, &consumed);
    // Checked after narrowing: 1e39 is finite as a double but too large for a float, and it would
    // spoil every later position or time.
    if (consumed == 0 || !std::isfinite(float(parsed)))
        return 0;
    value = float(parsed);
    return consumed;
}

// Reads the leading digits and ignores what follows, so "1 ; note" gives 1. Without a digit it
// returns false and leaves `tool` alone.
bool read_tool_number(std::string_view digits, unsigned& tool) {
    uint64_t value = 0;
    size_t count = 0;
    // The value stops growing once it exceeds 32 bits, so the 64-bit sum can't overflow however
    // many digits come; the rest are only counted.
    for (; count < digits.size() && digits[count] >= '0' && digits[count] <= '9'; ++count)
        if (value <= 0xffffffffu)
            value = value * 10 + unsigned(digits[count] - '0');
    if (count == 0)
        return false;
    // A number too large for 32 bits, such as 4294967296, selects tool 0 and still counts as read.
    tool = value > 0xffffffffu ? 0 : unsigned(value);
    return true;
}

namespace {

// The blank is part of each match, so G10 isn't taken for G1 nor G28 for G2. A command with
// nothing after it gives 0.
uint32_t cooling_move_kind(std::string_view line) {
    if (line.starts_with("G0 "))
        return TimedLineKind::MoveG0;
    if (line.starts_with("G1 "))
        return TimedLineKind::MoveG1;
    if (line.starts_with("G92 "))
        return TimedLineKind::SetPosition;
    if (line.starts_with("G2 "))
        return TimedLineKind::ArcCw;
    if (line.starts_with("G3 "))
        return TimedLineKind::ArcCcw;
    return 0;
}

// The words and markers of a move line into `read`, whose kind is the move's.
void read_cooling_move(std::string_view line, CoolingLine& read) {
    const bool set_position = read.kind == TimedLineKind::SetPosition;
    // Three characters skip "G1 "; for "G92 " that is the blank, which the loop passes over.
    for (size_t i = 3; i < line.size();) {
        while (i < line.size() && is_cooling_blank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == ';')
            break;
        // The place in this string is the axis index, so its order must stay that of CoolingAxis.
        // It also picks the bit in `words`.
        const size_t axis = std::string_view("XYZEFIJ").find(line[i]);
        float value = 0;
        size_t count = 0;
        if (axis != std::string_view::npos &&
            (count = read_cooling_number(line.substr(i + 1), value)) != 0) {
            // A number holds no blank: the word goes on after it, if at all.
            i += 1 + count;
            read.words |= uint8_t(1u << axis);
            // F is given in mm/min and kept in mm/s: F1800 becomes 30.
            read.values[axis] = axis == cool_f ? value / 60 : value;
            if (axis == cool_f && !set_position)
                read.kind |= TimedLineKind::SetsFeedrate;
        }
        // Unknown words and letters without a readable number are passed over with no bit set, so
        // the axis counts as not given.
        while (i < line.size() && !is_cooling_blank(line[i]))
            ++i;
    }
    // The markers start with ';': none lies before the line's first one.
    const std::string_view markers = line.substr(std::min(line.find(';'), line.size()));
    if (markers.find(CoolingMarker::external_perimeter) != std::string_view::npos)
        read.kind |= TimedLineKind::ExternalPerimeter;
    if (markers.find(CoolingMarker::wipe) != std::string_view::npos)
        read.kind |= TimedLineKind::Wipe;
    // Must come after the wipe test, as a wipe is kept from being adjustable even when it carries
    // the speed marker.
    if (markers.find(CoolingMarker::extrude_set_speed) != std::string_view::npos &&
        !(read.kind & TimedLineKind::Wipe))
        read.kind |= TimedLineKind::Adjustable;
}

// The seconds of a dwell's words: S in seconds, else P in milliseconds; never negative.
float cooling_dwell(std::string_view line) {
    // Only the part before a comment counts. An S that can't be read falls through to P: "G4 P500"
    // gives 0.5 s.
    const std::string_view words = line.substr(3, line.find(';') - 3);
    float value = 0;
    float time = 0;
    const size_t s = words.find('S');
    const size_t p = words.find('P');
    if (s != std::string_view::npos && read_cooling_number(words.substr(s + 1), value) != 0)
        time = value;
    else if (p != std::string_view::npos && read_cooling_number(words.substr(p + 1), value) != 0)
        time = value * 0.001f;
    return std::max(time, 0.f);
}

} // namespace

CoolingLines read_cooling_lines(std::string_view text, std::string_view tool_prefix) {
    CoolingLines read;
    // Reading ends at the first NUL. `cut` reports it, and feed_layer then adds no lines of later
    // texts behind it.
    const size_t text_end = std::min(text.size(), text.find('\0'));
    read.cut = text_end < text.size();
    for (size_t start = 0; start < text_end;) {
        const size_t newline = text.find('\n', start);
        // The line is read without its line end, but its range includes it: "G1 X1\nG1 X2" gives 0
        // to 6 and 6 to 11. Ranges thus join up, and each pass moves on by at least one character.
        const size_t stop = std::min(newline, text_end);
        const std::string_view line = text.substr(start, stop - start);
        CoolingLine entry;
        entry.line_start = start;
        entry.line_end = newline < text_end ? newline + 1 : text_end;
        start = entry.line_end;

        // The first match decides. The test for an empty tool prefix is needed because every line
        // starts with an empty string and would pass for a tool selection.
        if ((entry.kind = cooling_move_kind(line)) != 0)
            read_cooling_move(line, entry);
        else if (line.starts_with(CoolingMarker::extrude_end))
            entry.kind = TimedLineKind::ExtrudeEnd;
        else if (!tool_prefix.empty() && line.starts_with(tool_prefix))
            entry.selects_tool = read_tool_number(line.substr(tool_prefix.size()), entry.tool);
        else if (line.starts_with(CoolingMarker::overhang_fan_start))
            entry.kind = TimedLineKind::OverhangFanStart;
        else if (line.starts_with(CoolingMarker::overhang_fan_end))
            entry.kind = TimedLineKind::OverhangFanEnd;
        else if (line.starts_with(CoolingMarker::interface_fan_start))
            entry.kind = TimedLineKind::SupportInterfaceFanStart;
        else if (line.starts_with(CoolingMarker::interface_fan_end))
            entry.kind = TimedLineKind::SupportInterfaceFanEnd;
        else if (line.starts_with("G4 ")) {
            entry.kind = TimedLineKind::Dwell;
            entry.dwell = cooling_dwell(line);
        } else if (line.starts_with(CoolingMarker::force_resume_fan))
            entry.kind = TimedLineKind::ForceResumeFan;
        else if (line.starts_with(CoolingMarker::layer_change_fan))
            entry.kind = TimedLineKind::LayerChangeFan;
        // A tool selection is kept although its kind is 0: whether it is a real change depends on
        // the active tool, which only time_lines knows.
        if (entry.kind != 0 || entry.selects_tool)
            read.lines.push_back(entry);
    }
    return read;
}

} // namespace Plyvex

/*
 * Walks generated G-code line by line, and each match overwrites the one before, so the last valid
 * line decides the result. Both searches share one line splitter and work on views into the
 * caller's text without copying it. A line that does not parse completely is passed over and
 * leaves the earlier match in place.
 */
#include "engine/gcode/GCodeTextScan.hpp"
#include "engine/utils/NumberText.hpp"

#include <charconv>
#include <cstdint>

namespace Plyvex {

namespace {

// Calls `visit` with every line that ends with a line feed, without it; empty lines skipped.
template <class Visit>
void for_each_ended_line(std::string_view text, Visit&& visit) {
    // For "a\n\nb" only "a" is visited: the second line is empty, and "b" has no line feed after
    // it.
    size_t begin = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         begin = end + 1, end = text.find('\n', begin))
        if (end > begin)
            visit(text.substr(begin, end - begin));
}

std::string_view trim(std::string_view s, char c) {
    while (!s.empty() && s.front() == c)
        s.remove_prefix(1);
    while (!s.empty() && s.back() == c)
        s.remove_suffix(1);
    return s;
}

} // namespace

int find_last_tool_in_gcode(std::string_view gcode) {
    int tool = -1;
    for_each_ended_line(gcode, [&tool](std::string_view line) {
        line = trim(line, ' ');
        if (line.size() < 2 || line.front() != 'T')
            return;
        int32_t value = 0;
        const char* begin = line.data() + 1;
        const char* end = line.data() + line.size();
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        // The number must fill the rest of the line. "T12" gives 12, while "T1 X" stops early,
        // "T-1" and "T300" fall outside the range, and a number too large for int32_t sets ec.
        if (ec == std::errc() && ptr == end && value >= 0 && value <= 254)
            tool = value;
    });
    return tool;
}

bool find_last_z_in_gcode(std::string_view gcode, double& z) {
    bool found = false;
    for_each_ended_line(gcode, [&](std::string_view line) {
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == ';')
            line.remove_suffix(1);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        // The blank at index 2 keeps out longer command numbers: "G10 Z1" has a 0 there and "G28
        // Z1" an 8.
        if (line.size() < 6 || line[0] != 'G' || line[1] < '0' || line[1] > '3' || line[2] != ' ')
            return;
        const size_t at = line.find(" Z");
        if (at == std::string_view::npos || at + 2 >= line.size())
            return;
        size_t consumed = 0;
        const double value = parse_double_decimal_point(line.substr(at + 2), &consumed);
        if (consumed == 0)
            return;
        // In "G1 Z0.3 F600" the match is at 2 and the number starts at 4, so three characters
        // consumed give 7, which is a blank. "Z0.3mm" would stop at the m and be ignored.
        const size_t after = at + 2 + consumed;
        if (after == line.size() || line[after] == '\t' || line[after] == '\n' ||
            line[after] == '\r' || line[after] == ' ' || line[after] == ';') {
            z = value;
            found = true;
        }
    });
    return found;
}

} // namespace Plyvex

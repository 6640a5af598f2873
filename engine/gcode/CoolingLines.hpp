#pragma once

// A layer's text as the cooling buffer reads it before timing it: each line's kind, its
// words and its markers. Reading needs nothing of the lines before it (neither the position
// a move starts from nor the tool), so layers can be read ahead on any thread while the
// buffer times earlier ones.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Plyvex {

// The words of a move the cooling follows: X, Y, Z, E (mm), F (mm/s), I, J (mm, from the
// move's start).
enum CoolingAxis : size_t { cool_x, cool_y, cool_z, cool_e, cool_f, cool_i, cool_j };
inline constexpr size_t cooling_axis_count = 7;

// One line that the cooling buffer times, rewrites or follows.
struct CoolingLine {
    // The TimedLineKind bits the text alone gives: the kind of move or marker line,
    // SetsFeedrate, ExternalPerimeter, Wipe, and Adjustable for a set-speed marker off a
    // wipe; 0 on a tool selection.
    uint32_t kind = 0;
    // The line selects the tool `tool` (the prefix and a number); kind is then 0.
    bool selects_tool = false;
    // Bit a (CoolingAxis) for each word the move sets to values[a].
    uint8_t words = 0;
    unsigned tool = 0;
    // Byte offsets of the line's first character and just past its newline.
    size_t line_start = 0;
    size_t line_end = 0;
    // s, of a dwell.
    float dwell = 0;
    std::array<float, cooling_axis_count> values{};
};

struct CoolingLines {
    // In text order.
    std::vector<CoolingLine> lines;
    // The text stopped at a NUL: what follows it is not read.
    bool cut = false;
};

// The lines of `text` up to its end or first NUL that move (G0 to G3, G92), dwell, carry a
// cooling marker, or select a tool with `tool_prefix` (none when it is empty). Never throws
// but for memory.
CoolingLines read_cooling_lines(std::string_view text, std::string_view tool_prefix);

// The finite number at the start of `text`: the characters it takes, 0 for none.
size_t read_cooling_number(std::string_view text, float& value);
// The tool number at the start of `digits`: false without a digit, 0 past 32 bits.
bool read_tool_number(std::string_view digits, unsigned& tool);

inline bool is_cooling_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace Plyvex

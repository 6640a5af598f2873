#pragma once

// One move line ("G1 X.5 Y10 E1.2345 ; comment") built in a fixed buffer with integer
// formatting, without a stream and without allocating until the line is returned.

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace Plyvex {

// Process-wide: append the optional comments of written G-code. The export sets it from
// "gcode_comments" at its start.
extern bool comment_gcode_lines;

class MoveLineBuilder {
public:
    static constexpr size_t capacity = 256;

    // `command` is the two-letter move command ("G1", "G2", "G3").
    explicit MoveLineBuilder(std::string_view command) { append(command); }
    MoveLineBuilder(const MoveLineBuilder&) = delete;
    MoveLineBuilder& operator=(const MoveLineBuilder&) = delete;

    // " " + letter + value rounded half away from zero to `decimals` (at most 9) digits,
    // without trailing zeros or a leading zero before the point: 0.5 gives ".5", 100 gives
    // "100". Throws InvalidArgument for a value that is not finite or does not fit.
    void append_word(char letter, double value, int decimals);
    // Whether append_word takes `value` at `decimals` (0 to 9) without throwing. Inline: it
    // is asked for every word of every move.
    static bool word_fits(double value, int decimals) {
        // Beyond 2^63 the integer conversion is undefined; no real coordinate gets there. (So
        // near the limit a double has no fraction: rounding first would not change the test.)
        return std::abs(value * powers_of_ten[decimals]) < 9.2e18;
    }
    // The decimals of X and Y, and of E.
    static constexpr int xy_decimals = 3;
    static constexpr int e_decimals = 5;
    void append_xyz(double x, double y, double z) {
        append_word('X', x, xy_decimals);
        append_word('Y', y, xy_decimals);
        append_word('Z', z, 3);
    }
    void append_xy(double x, double y) {
        append_word('X', x, xy_decimals);
        append_word('Y', y, xy_decimals);
    }
    void append_e(double e) { append_word('E', e, e_decimals); }
    void append_f(double f) { append_word('F', f, 3); }
    // " ; " + comment, when comments are on and the text is not empty.
    void append_comment(std::string_view comment);
    void append(std::string_view text);
    // The line with its newline.
    std::string finish_line();
    // The same appended to `out`, which spares the line a text of its own.
    void finish_line(std::string& out);

private:
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // Only a long comment outgrows the buffer; the line then continues in `spill_`.
    char buffer_[capacity];
    size_t size_ = 0;
    std::string spill_;
};

} // namespace Plyvex

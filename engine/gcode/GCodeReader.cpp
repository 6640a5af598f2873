#include "engine/gcode/GCodeReader.hpp"

#include "engine/config/DynamicPrintConfig.hpp"
#include "engine/gcode/PlainDecimal.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

namespace Plyvex {

namespace {

// Character classes of the tokeniser, one bit each.
enum : uint8_t {
    blank = 1,     // space, tab
    word_end = 2,  // NUL, tab, LF, CR, space, ';'
    words_end = 4, // NUL, LF, CR, ';': no word is read past these
    line_end = 8,  // NUL, LF, CR
};

constexpr std::array<uint8_t, 256> character_classes = [] {
    std::array<uint8_t, 256> table{};
    table[uint8_t(' ')] = blank | word_end;
    table[uint8_t('\t')] = blank | word_end;
    table[uint8_t(';')] = word_end | words_end;
    for (char c : {'\0', '\n', '\r'})
        table[uint8_t(c)] = word_end | words_end | line_end;
    return table;
}();

inline bool is(char c, uint8_t cls) {
    return character_classes[uint8_t(c)] & cls;
}

// Position of the axis letter, `gcode_axis_count` for any other upper-case letter, -1 else.
constexpr std::array<int8_t, 256> axis_of_letter = [] {
    std::array<int8_t, 256> table{};
    for (auto& v : table)
        v = -1;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[uint8_t(c)] = int8_t(gcode_axis_count);
    const char letters[] = "XYZEFIJP";
    for (size_t i = 0; i < gcode_axis_count; ++i)
        table[uint8_t(letters[i])] = int8_t(i);
    return table;
}();

constexpr char axis_letters[] = "XYZEFIJP";

// A number at `first` read into a float exactly as fast_float reads it, correctly rounded.
// The nearest double of a plain decimal, rounded to a float, gives the nearest float unless it
// falls exactly halfway between two floats: that case and any other form go to fast_float.
fast_float::from_chars_result read_float(const char* first, const char* last, float& value) {
    double plain = 0;
    const char* const end = read_plain_decimal(first, last, plain);
    // Halfway between two floats: a double whose 29 bits below a float's precision are 1 and
    // then all 0.
    if (!end || (std::bit_cast<uint64_t>(plain) & 0x1fffffff) == 0x10000000)
        return fast_float::from_chars(first, last, value);
    value = float(plain);
    return {end, std::errc()};
}

const char* skip_blanks(const char* p, const char* end) {
    while (p != end && is(*p, blank))
        ++p;
    return p;
}

const char* skip_word(const char* p, const char* end) {
    while (p != end && !is(*p, word_end))
        ++p;
    return p;
}

// Whether a word after the command of `raw`, before its comment, starts with `letter`.
bool contains_word(const std::string& raw, char letter) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    p = skip_word(skip_blanks(p, end), end);
    for (;;) {
        p = skip_blanks(p, end);
        if (p == end || is(*p, words_end))
            return false;
        if (*p == letter)
            return true;
        p = skip_word(p, end);
    }
}

// The start of the line after the one whose raw text ends at `line_stop`.
const char* next_line(const char* line_stop, const char* end) {
    if (line_stop == end || *line_stop == '\0')
        return line_stop;
    if (*line_stop == '\r' && line_stop + 1 != end && line_stop[1] == '\n')
        return line_stop + 2;
    return line_stop + 1;
}

} // namespace

void GCodeReader::GCodeLine::reset() {
    raw_.clear();
    values_ = {};
    mask_ = 0;
    command_begin_ = 0;
    command_size_ = 0;
}

bool GCodeReader::GCodeLine::has_word(char letter) const {
    return contains_word(raw_, letter);
}

bool GCodeReader::GCodeLine::word_value(char letter, float& value) const {
    const char* p = raw_.data();
    const char* const end = p + raw_.size();
    // Unlike contains_word, the scan goes on past words whose number does not read.
    p = skip_word(skip_blanks(p, end), end);
    for (;;) {
        p = skip_blanks(p, end);
        if (p == end || is(*p, words_end))
            return false;
        if (*p == letter) {
            double parsed = 0;
            const auto r = fast_float::from_chars(p + 1, end, parsed);
            if (r.ec == std::errc() && (r.ptr == end || is(*r.ptr, word_end)) &&
                std::isfinite(float(parsed))) {
                value = float(parsed);
                return true;
            }
        }
        p = skip_word(p, end);
    }
}

void GCodeReader::GCodeLine::rewrite_word(GCodeAxis axis, double value, int decimals) {
    // Room for any double in fixed notation (at most 309 digits before the point) without
    // an allocation per word.
    char buffer[400 + 32];
    const int digits = std::clamp(decimals, 0, 32);
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    const std::string_view number(buffer, size_t(r.ptr - buffer));
    const char letter = axis_letters[size_t(axis)];
    if (has(axis)) {
        const char pattern[] = {' ', letter, '\0'};
        // Among the words after the command, so the command itself is never touched.
        const size_t at = raw_.find(pattern, command_begin_ + command_size_);
        if (at != std::string::npos) {
            const size_t first = at + 2;
            const size_t next_blank = raw_.find(' ', first + 1);
            const size_t last = std::min(next_blank, raw_.size());
            raw_.replace(first, last - std::min(first, last), number);
        }
    } else {
        // Right after the command, also when the line starts with blanks.
        const size_t after_command = command_begin_ + command_size_;
        const size_t blank_at = raw_.find(' ', after_command);
        char word[sizeof buffer + 2] = {' ', letter};
        std::copy(number.begin(), number.end(), word + 2);
        const std::string_view text(word, number.size() + 2);
        if (blank_at == std::string::npos)
            raw_ += text;
        else
            raw_.insert(blank_at, text);
    }
    values_[size_t(axis)] = float(value);
    mask_ |= axis_bit(axis);
}

void GCodeReader::take_config(const DynamicPrintConfig& config) {
    config_.apply_listed_keys(config, config.keys(), true);
}

inline const char* GCodeReader::split_words(const char* begin, const char* end, GCodeLine& line) {
    const char* p = skip_blanks(begin, end);
    const char* const command_begin = p;
    p = skip_word(p, end);
    line.command_begin_ = uint32_t(command_begin - begin);
    line.command_size_ = uint32_t(p - command_begin);

    for (;;) {
        p = skip_blanks(p, end);
        if (p == end || is(*p, words_end))
            break;
        const int axis = axis_of_letter[uint8_t(*p)];
        if (axis >= 0) {
            float value = 0;
            const char* const number = p + 1;
            const auto r = read_float(number, end, value);
            // Only a finite number that fills the word counts; "inf", "nan" and numbers
            // beyond the float range are skipped like any other bad word.
            if (r.ec == std::errc() && r.ptr != number && (r.ptr == end || is(*r.ptr, word_end)) &&
                std::isfinite(value)) {
                if (axis < int(gcode_axis_count))
                    line.values_[size_t(axis)] = value;
                line.mask_ |= 1u << unsigned(axis);
                p = r.ptr;
                continue;
            }
        }
        p = skip_word(p, end);
    }

    while (p != end && !is(*p, line_end))
        ++p;
    return p;
}

void GCodeReader::echo(const GCodeLine& line) {
    LogLine() << line.raw_;
}

const char* GCodeReader::split_line(const char* begin, const char* end, GCodeLine& line,
                                    std::string_view& command) {
    const char* const line_stop = split_words(begin, end, line);
    line.raw_.assign(begin, line_stop);
    command = std::string_view(begin + line.command_begin_, line.command_size_);
    after_split(line);
    return next_line(line_stop, end);
}

GCodeReader::SplitText GCodeReader::split_text(std::string_view text) {
    SplitText split;
    split.line_feeds_ = size_t(std::count(text.begin(), text.end(), '\n'));
    const char* p = text.data();
    const char* const end = p + text.size();
    split.lines_.reserve(split.line_feeds_ + 1);
    GCodeLine words;
    while (p != end && *p != '\0') {
        words.values_ = {};
        words.mask_ = 0;
        const char* const line_stop = split_words(p, end, words);
        SplitText::Line& line = split.lines_.emplace_back();
        line.begin = size_t(p - text.data());
        line.size = size_t(line_stop - p);
        line.values = words.values_;
        line.mask = words.mask_;
        line.command_begin = words.command_begin_;
        line.command_size = words.command_size_;
        p = next_line(line_stop, end);
    }
    return split;
}

void GCodeReader::track_position(const GCodeLine& line, std::string_view command) {
    const bool moves =
        (command.size() == 2 && command[0] == 'G' && command[1] >= '0' && command[1] <= '3') ||
        command == "G92";
    if (!moves)
        return;
    for (size_t a = 0; a < gcode_axis_count; ++a)
        if (line.mask_ & (1u << a))
            position_[a] = line.values_[a];
}

std::string_view GCodeReader::drop_line_number(std::string_view text) {
    const char* p = skip_blanks(text.data(), text.data() + text.size());
    const char* const end = text.data() + text.size();
    if (p != end && (*p == 'N' || *p == 'n'))
        p = skip_blanks(skip_word(p, end), end);
    return std::string_view(p, size_t(end - p));
}

} // namespace Plyvex

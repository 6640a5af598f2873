#pragma once

// Number and list texts shared by every option's text form. Independent of
// the process locale: "." is always the decimal point and numbers are never
// grouped.

#include <cstdint>
#include <string>
#include <string_view>

namespace Plyvex {

// Appends `value` as printf's "%g" writes it (six significant digits).
void append_real(std::string& out, double value);
void append_int(std::string& out, int32_t value);

// Reads a decimal real number at `pos`, skipping whitespace before it, and
// moves `pos` past it. Only plain decimal forms are read (sign, digits, ".",
// exponent); false when none starts there.
bool scan_real(std::string_view text, size_t& pos, double& value);
// Reads `text` as one decimal number, blanks around it allowed: text after the
// number refuses the whole text ("45abc", "0,3", "1e3" as an integer), as do
// hexadecimal, infinity and NaN forms and integers that do not fit into 32 bits.
bool parse_real(std::string_view text, double& value);
bool parse_int(std::string_view text, int32_t& value);
// As parse_real, with a "%" allowed after the number; `percent` tells whether it
// was there.
bool parse_real_or_percent(std::string_view text, double& value, bool& percent);

bool is_text_space(char c);
std::string_view trim_text(std::string_view text);

// Calls `fn` with each item of a "," separated list: the empty text has no
// items and a "," at the very end adds none. Stops early when `fn` returns false.
template <typename Fn>
bool for_each_list_item(std::string_view text, Fn&& fn) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (!fn(text.substr(begin, end - begin)))
            return false;
        begin = end + 1;
    }
    return true;
}

// True for "enabled" and "on" in any letter case, blanks around them allowed.
bool parse_bool_word(std::string_view text);
// True for 1 to 64 letters, digits, "_" or "-" starting with a letter, blanks
// around them allowed.
bool is_keyword_like(std::string_view text);

} // namespace Plyvex

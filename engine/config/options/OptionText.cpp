/*
 * Turns numbers and keywords into text and back without consulting the locale. Real numbers go
 * through scan_real, which measures the number by hand and hands exactly that range to the
 * converter; parse_real_or_percent adds the demand that nothing else follows, and parse_real then
 * refuses the percent sign. Integers take their own path through parse_int.
 */
#include "engine/config/options/OptionText.hpp"

#include <charconv>
#include <cmath>
#include <fast_float/fast_float.h>

namespace Plyvex {

namespace {

// Plain comparison instead of std::isdigit, which is undefined for negative char values such as
// bytes of UTF-8 text.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t skip_space(std::string_view text, size_t pos) {
    while (pos < text.size() && is_text_space(text[pos]))
        ++pos;
    return pos;
}

size_t skip_digits(std::string_view text, size_t pos) {
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    return pos;
}

// "0x..." would otherwise read as a plain 0 followed by ignored text.
bool starts_hexadecimal(std::string_view text) {
    // Looks past blanks and one sign, so " -0x1F" is recognised too.
    size_t pos = skip_space(text, 0);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    return pos + 1 < text.size() && text[pos] == '0' &&
           (text[pos + 1] == 'x' || text[pos + 1] == 'X');
}

} // namespace

void append_real(std::string& out, double value) {
    char buffer[32];
    // Six digits with sign and exponent, as in "-1.23457e-308", fit the buffer easily, so the
    // error code is not looked at. Precision is lost by design: 1234567 becomes "1.23457e+06".
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

void append_int(std::string& out, int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

bool is_text_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result points into the caller's text and lives no longer than it; text of blanks only gives
// an empty view.
std::string_view trim_text(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_text_space(text[begin]))
        ++begin;
    while (end > begin && is_text_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Changes `pos` and `value` only on success. For " +1.5e3x" read from 0, the digits end at 3, the
// fraction at 5 and the exponent at 7, so `value` is 1500 and `pos` stops at the "x".
bool scan_real(std::string_view text, size_t& pos, double& value) {
    const size_t start = skip_space(text, pos);
    size_t p = start;
    const bool plus = p < text.size() && text[p] == '+';
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    const size_t int_end = skip_digits(text, p);
    size_t end = int_end;
    size_t digits = int_end - p;
    if (end < text.size() && text[end] == '.') {
        const size_t frac_end = skip_digits(text, end + 1);
        digits += frac_end - (end + 1);
        end = frac_end;
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." and
    // "+" fail.
    if (digits == 0)
        return false;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exp = end + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        const size_t exp_end = skip_digits(text, exp);
        // An exponent without digits is not part of the number: "2e+" reads as 2 and stops at the
        // "e".
        if (exp_end > exp)
            end = exp_end;
    }
    // fast_float refuses a leading "+", which the decimal form allows.
    const char* first = text.data() + start + (plus ? 1 : 0);
    double parsed = 0.;
    const auto result = fast_float::from_chars(first, text.data() + end, parsed);
    // Refuses values too large for a double, such as "1e999", whether they are reported as an
    // error or as infinity.
    if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(parsed))
        return false;
    value = parsed;
    pos = end;
    return true;
}

bool parse_real(std::string_view text, double& value) {
    bool percent = false;
    return parse_real_or_percent(text, value, percent) && !percent;
}

bool parse_real_or_percent(std::string_view text, double& value, bool& percent) {
    size_t pos = 0;
    double parsed = 0;
    if (starts_hexadecimal(text) || !scan_real(text, pos, parsed))
        return false;
    // Blanks may stand on either side of the sign, as in "50 % "; a second "%" is left over and
    // fails the length check below.
    pos = skip_space(text, pos);
    percent = pos < text.size() && text[pos] == '%';
    if (percent)
        pos = skip_space(text, pos + 1);
    if (pos != text.size())
        return false;
    value = parsed;
    return true;
}

bool parse_int(std::string_view text, int32_t& value) {
    if (starts_hexadecimal(text))
        return false;
    size_t pos = skip_space(text, 0);
    size_t digits_begin = pos;
    // std::from_chars takes "-" but not "+", so a plus is stepped over while a minus stays in the
    // converted range. "+-7" fails because no digit follows the plus.
    if (pos < text.size() && text[pos] == '+')
        digits_begin = ++pos;
    else if (pos < text.size() && text[pos] == '-')
        digits_begin = pos + 1;
    const size_t end = skip_digits(text, digits_begin);
    if (end == digits_begin)
        return false;
    int32_t parsed = 0;
    const auto result = std::from_chars(text.data() + pos, text.data() + end, parsed);
    if (result.ec != std::errc() || skip_space(text, end) != text.size())
        return false;
    value = parsed;
    return true;
}

bool parse_bool_word(std::string_view text) {
    const std::string_view word = trim_text(text);
    auto equals_ignoring_case = [word](std::string_view expected) {
        if (word.size() != expected.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char c = word[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            // Only the word is lowered, so the expected texts must be given in lower case.
            if (c != expected[i])
                return false;
        }
        return true;
    };
    return equals_ignoring_case("enabled") || equals_ignoring_case("on");
}

bool is_keyword_like(std::string_view text) {
    const std::string_view word = trim_text(text);
    // The empty test must come first, since front() needs at least one character. The limit of 64
    // counts the trimmed word.
    if (word.empty() || word.size() > 64 || !is_ascii_letter(word.front()))
        return false;
    for (char c : word)
        if (!is_ascii_letter(c) && !is_digit(c) && c != '_' && c != '-')
            return false;
    return true;
}

} // namespace Plyvex

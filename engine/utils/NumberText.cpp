/*
 * Turns doubles into text and back with '.' as the decimal point, through std::to_chars and
 * fast_float, neither of which consults the locale. Writing sends not-a-number to its own speller
 * and formats the rest into a fixed stack buffer, throwing when the text does not fit. Reading
 * reports through `consumed` how far it got, which is how a caller tells a real 0 from text
 * without a number.
 */
#include "engine/utils/NumberText.hpp"

#include "engine/utils/Exception.hpp"

#include <fast_float/fast_float.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace Plyvex {

namespace {

constexpr size_t text_capacity = 20;

// The platform runtime's spellings of not-a-number: "nan(ind)" for the
// default quiet NaN that undefined arithmetic produces, "nan(snan)" for a
// signalling one.
std::string nan_text(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = bits >> 63;
    const uint64_t quiet_bit = uint64_t(1) << 51;
    const uint64_t payload = bits & ((uint64_t(1) << 52) - 1);
    std::string text = negative ? "-" : "";
    if (!(payload & quiet_bit))
        return text + "nan(snan)";
    if (negative && payload == quiet_bit)
        return text + "nan(ind)";
    return text + "nan";
}

} // namespace

std::string float_to_string_decimal_point(double value, int precision) {
    if (std::isnan(value))
        return nan_text(value);
    char buffer[text_capacity];
    const std::to_chars_result r =
        precision >= 0
            ? std::to_chars(buffer, buffer + text_capacity, value, std::chars_format::fixed,
                            precision)
            : std::to_chars(buffer, buffer + text_capacity, value, std::chars_format::general, 6);
    // A full buffer is the failure met here: 1e17 with precision 2 needs 18 + 1 + 2 = 21
    // characters, one more than text_capacity.
    if (r.ec != std::errc())
        throw InvalidArgument("float_to_string_decimal_point conversion failed.");
    return std::string(buffer, r.ptr);
}

double parse_double_decimal_point(std::string_view text, size_t* consumed) {
    double value = 0;
    const auto r = fast_float::from_chars(text.data(), text.data() + text.size(), value,
                                          fast_float::chars_format::general);
    // A number too large or too small for a double still counts as parsed: its characters are
    // consumed, and the value is the infinity or zero that fast_float stored.
    const bool parsed = r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
    if (!parsed)
        value = 0;
    if (consumed)
        *consumed = parsed ? size_t(r.ptr - text.data()) : 0;
    return value;
}

} // namespace Plyvex

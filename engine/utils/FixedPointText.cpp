// Numbers as G-code firmware reads them: fixed notation, never an exponent.

#include "engine/utils/FixedPointText.hpp"

#include "engine/utils/Exception.hpp"
#include "engine/utils/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Plyvex {

std::string fixed_decimal_text(double value, int decimals) {
    if (!std::isfinite(value))
        throw InvalidArgument("Not a finite number: " + float_to_string_decimal_point(value));
    // The largest double has 309 digits before the point.
    char buffer[400];
    // to_chars ignores the locale and writes no terminator, so the result is built from the end
    // pointer.
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Reached when the text outgrows the buffer: the value 1 fits with 398 decimals but not with
    // 399.
    if (r.ec != std::errc())
        throw InvalidArgument("fixed_decimal_text: " + std::to_string(decimals) +
                              " decimals do not fit");
    return std::string(buffer, r.ptr);
}

std::string significant_decimal_text(double value, int digits) {
    if (!std::isfinite(value))
        throw InvalidArgument("Not a finite number: " + float_to_string_decimal_point(value));
    // The logarithm of zero is minus infinity, which cannot be converted to int.
    if (value == 0)
        return "0";
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    // For 0.045 and two digits the magnitude is -2, giving 3 decimals. Digits before the point are
    // never cut: 1234567 stays whole for any smaller count.
    std::string text = fixed_decimal_text(value, std::max(0, digits - 1 - magnitude));
    // Without a point the trailing zeros carry value, as in "100".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

} // namespace Plyvex

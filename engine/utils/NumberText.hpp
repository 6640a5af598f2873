#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Numbers as text with '.' as the decimal point, whatever the locale.
namespace Plyvex {

// precision >= 0: fixed notation with that many digits after the point (as
// "%.*f"); precision < 0: general notation with 6 significant digits (as
// "%g"). Throws InvalidArgument when the text exceeds 20 characters.
std::string float_to_string_decimal_point(double value, int precision = -1);

// Parses the number at the start of the text (fixed or scientific notation,
// no leading white space). `consumed` receives the number of characters
// used, 0 when the text does not start with a number (the result is then 0).
double parse_double_decimal_point(std::string_view text, size_t* consumed = nullptr);

} // namespace Plyvex

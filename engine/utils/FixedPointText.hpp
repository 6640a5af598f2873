#pragma once

// Numbers as G-code firmware reads them: fixed notation with '.' as the decimal point,
// never an exponent, whatever the size of the value or the locale.

#include <string>

namespace Plyvex {

// `decimals` digits after the point, as "%.*f". Throws InvalidArgument for not-a-number
// and infinity.
std::string fixed_decimal_text(double value, int decimals);
// Rounded to `digits` significant digits, trailing zeros and a trailing point dropped:
// "9", "8.5", "0.045", "0.00005", "1234567". Throws InvalidArgument for not-a-number and
// infinity.
std::string significant_decimal_text(double value, int digits);

} // namespace Plyvex

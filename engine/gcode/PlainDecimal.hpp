#pragma once

// The numbers G-code is almost always written with ("-12.345", ".5", "100") read without a
// general parser: at most 15 digits make an exact integer, and one division by an exact
// power of ten rounds it to the nearest double, as a correctly rounding parser does. Inline:
// the readers call it for every word.

#include <cstddef>
#include <cstdint>

namespace Plyvex {

// The decimal at `first` when it has that plain form: an optional '-', one to 15 digits with
// at most one point among them, no exponent after. Sets `value` to the nearest double and
// gives the end of the number; null for any other form (a general parser reads those).
inline const char* read_plain_decimal(const char* first, const char* last, double& value) {
    static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    const char* const digits = p;
    uint64_t mantissa = 0;
    while (p != last && unsigned(*p - '0') < 10)
        mantissa = 10 * mantissa + unsigned(*p++ - '0');
    size_t count = size_t(p - digits);
    size_t decimals = 0;
    if (p != last && *p == '.') {
        const char* const fraction = ++p;
        while (p != last && unsigned(*p - '0') < 10)
            mantissa = 10 * mantissa + unsigned(*p++ - '0');
        decimals = size_t(p - fraction);
        count += decimals;
    }
    if (count == 0 || count > 15 || (p != last && (*p == 'e' || *p == 'E')))
        return nullptr;
    const double quotient = double(mantissa) / powers_of_ten[decimals];
    value = negative ? -quotient : quotient;
    return p;
}

} // namespace Plyvex

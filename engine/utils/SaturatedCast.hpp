#pragma once

// A double as a whole number of an integer type: truncated toward zero and clamped to the
// type's range instead of overflowing (a scaled coordinate far off the plate must not wrap
// around); not-a-number gives 0.

#include <cmath>
#include <limits>

namespace Plyvex {

template <class Int>
Int saturated_cast(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (value <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return Int(value);
}

// The nearest whole number (halves away from zero), clamped like saturated_cast.
template <class Int>
Int saturated_round(double value) {
    return saturated_cast<Int>(std::round(value));
}

} // namespace Plyvex

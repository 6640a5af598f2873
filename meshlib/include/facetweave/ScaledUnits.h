#pragma once
// Model lengths as the resin slicer's scaled integers: a millionth of a model
// unit, rounded to the nearest integer with halves away from zero.

#include <cmath>
#include <cstdint>

namespace facetweave {

inline constexpr double kScaledPerUnit = 1000000.0;

// Clamped to +-9e18 (a plain cast past the integer range is undefined); NaN
// gives 0.
inline std::int64_t toScaledUnits(double v) {
    const double s = v * kScaledPerUnit;
    const double r = s < 0.0 ? std::ceil(s - 0.5) : std::floor(s + 0.5);
    constexpr double kLimit = 9.0e18;
    if (!(r == r)) {
        return 0;
    }
    if (!(r > -kLimit)) {
        return static_cast<std::int64_t>(-kLimit);
    }
    return r < kLimit ? static_cast<std::int64_t>(r) : static_cast<std::int64_t>(kLimit);
}

} // namespace facetweave

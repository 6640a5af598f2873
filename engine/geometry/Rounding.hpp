#pragma once

#include <cmath>
#include <cstdint>

// The four ways a computed coordinate returns to the integer grid. Each
// geometry operation uses exactly one of them.
namespace Plyvex {

// Toward zero: 2.7 -> 2, -2.7 -> -2.
inline int32_t round_toward_zero(double v) {
    return static_cast<int32_t>(v);
}

// Nearest, halves away from zero: 2.5 -> 3, -2.5 -> -3. std::round's value
// without its library call: the fraction truncation leaves is exact.
inline int32_t round_half_away(double v) {
    const auto whole = static_cast<int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    return static_cast<int32_t>(whole + int64_t(fraction >= 0.5) - int64_t(fraction <= -0.5));
}

// floor(v + 0.5), except that the largest double below one half gives 0
// (adding 0.5 to it would round up to 1): 2.5 -> 3, -2.5 -> -2.
inline int32_t round_half_up(double v) {
    if (v == 0.49999999999999994)
        return 0;
    return static_cast<int32_t>(std::floor(v + 0.5));
}

// Wrapping 32-bit sum and difference: coordinates are 32-bit values and sums
// out of range wrap instead of being undefined behaviour.
inline int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapping_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// (p + q) / 2 in 32-bit arithmetic, the quotient truncated toward zero.
inline int32_t integer_halving(int32_t p, int32_t q) {
    return wrapping_add(p, q) / 2;
}

} // namespace Plyvex

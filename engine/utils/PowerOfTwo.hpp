#pragma once

#include <bit>
#include <cstdint>

namespace Plyvex {

// The smallest power of two not below x; 1 for x = 0.
constexpr uint64_t round_up_to_power_of_two(uint64_t x) {
    return x <= 1 ? 1 : std::bit_ceil(x);
}

} // namespace Plyvex

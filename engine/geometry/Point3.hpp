#pragma once

#include <cstdint>

namespace Plyvex {

// A point on the engine's grid in three dimensions (1e-6 mm units), for
// sizes and positions that need no arithmetic.
struct Point3 {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    friend constexpr bool operator==(const Point3&, const Point3&) = default;
};

} // namespace Plyvex

#pragma once

// One point of a wall or bridge path printed at variable speed over an overhang.

#include <cstdint>

namespace Plyvex {

struct ProcessedPoint {
    // Scaled.
    int32_t x = 0;
    int32_t y = 0;
    // mm/s.
    float speed = 0;
    // 1 on the layer below, 0 or less hanging beyond its edge.
    float overlap = 1;
};

} // namespace Plyvex

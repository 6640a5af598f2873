#pragma once
// A point of the resin slicer's integer mesh: three signed 64-bit coordinates.

#include <cstdint>

namespace facetweave {

struct IntPoint3 {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
    friend bool operator==(const IntPoint3&, const IntPoint3&) = default;
};

} // namespace facetweave

#pragma once
// Scaled coordinates as clipping integers, and other doubles as 64-bit integers.

#include <cstdint>
#include <limits>
#include <polyclipping/clipper.hpp>

namespace facetweave {

// Truncated toward zero and clamped to the range the clipper accepts; NaN
// gives 0. A plain cast of a value past the integer range is undefined.
inline ClipperLib::cInt clampedCoordinate(double v) {
    constexpr double limit = double(ClipperLib::hiRange);
    if (!(v == v)) {
        return 0;
    }
    if (v >= limit) {
        return ClipperLib::hiRange;
    }
    if (v <= -limit) {
        return -ClipperLib::hiRange;
    }
    return static_cast<ClipperLib::cInt>(v);
}

// Truncated toward zero and clamped to the 64-bit range; NaN gives 0. For
// offsets and lengths, which may pass the clipper's coordinate range.
inline std::int64_t clampedInt64(double v) {
    if (!(v == v)) {
        return 0;
    }
    if (v >= 0x1p63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (v < -0x1p63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(v);
}

} // namespace facetweave

#pragma once
// Small paths and measures shared by the clipper tests.

#include "engine/geometry/clipper/Clipper.hpp"

#include <cstdint>

namespace Plyvex::test {

// Counter-clockwise axis-aligned square with its lower left corner at (x, y).
inline ClipperLib::Path square_path(int32_t x, int32_t y, int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// Counter-clockwise paths count positive.
inline double total_area(const ClipperLib::Paths& paths) {
    double a = 0;
    for (const ClipperLib::Path& p : paths)
        a += ClipperLib::path_signed_area(p);
    return a;
}

} // namespace Plyvex::test

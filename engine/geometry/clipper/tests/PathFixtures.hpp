#pragma once
// Small paths and measures shared by the clipper tests.

#include "engine/geometry/clipper/Clipper.hpp"

#include <gtest/gtest.h>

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

// One clipping of closed paths with the same fill rule for both roles; a
// failed run fails the test.
inline ClipperLib::Paths clip_closed(const ClipperLib::Paths& subject,
                                     const ClipperLib::Paths& clip, ClipperLib::ClipType type,
                                     ClipperLib::FillRule fill, uint32_t options) {
    ClipperLib::Clipper clipper(options);
    for (const ClipperLib::Path& p : subject)
        clipper.AddPath(p, ClipperLib::PathRole::Subject, true);
    for (const ClipperLib::Path& p : clip)
        clipper.AddPath(p, ClipperLib::PathRole::Clip, true);
    ClipperLib::Paths out;
    EXPECT_TRUE(clipper.execute_to_paths(type, out, fill, fill));
    return out;
}

} // namespace Plyvex::test

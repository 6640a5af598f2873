/*
 * Measures what the clipper already holds and adds a rectangle round it, so paths added afterwards
 * may fall outside the frame.
 */
#include "engine/geometry/ops/FramedUnion.hpp"

namespace Plyvex {

void add_surrounding_frame(ClipperLib::Clipper& clipper, bool counter_clockwise) {
    constexpr int32_t margin = 10;
    const ClipperLib::IntRect box = clipper.bounds();
    const int32_t l = box.left - margin, r = box.right + margin;
    // b is the larger y: rightwards along b, then to t, runs clockwise.
    const int32_t t = box.top - margin, b = box.bottom + margin;
    const ClipperLib::Path frame = counter_clockwise
                                       ? ClipperLib::Path{{l, b}, {l, t}, {r, t}, {r, b}}
                                       : ClipperLib::Path{{l, b}, {r, b}, {r, t}, {l, t}};
    clipper.AddPath(frame, ClipperLib::PathRole::Subject, true);
}

} // namespace Plyvex

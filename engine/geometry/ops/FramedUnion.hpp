#pragma once

#include "engine/geometry/clipper/Clipper.hpp"

namespace Plyvex {

// Adds, as a subject, a frame 10 units outside everything already added. A
// union with the negative rule (clockwise frame) or the positive rule
// (counter-clockwise frame) then gives the frame's outline first and, inside
// it, what the added paths enclose against the frame's own winding.
void add_surrounding_frame(ClipperLib::Clipper& clipper, bool counter_clockwise);

} // namespace Plyvex

#pragma once

// A piece of an outer wall that the curled-extrusion estimate expects to
// curl up, kept by its layer for the stages that slow down over it.

#include "engine/geometry/Point.hpp"

namespace Plyvex {

struct CurledLine {
    Point a;
    Point b;
    // Millimetres.
    float curled_height = 0.f;
};

} // namespace Plyvex

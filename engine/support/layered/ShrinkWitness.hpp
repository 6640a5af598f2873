#pragma once

// Whether shrinking a region leaves something, shown without the shrink.

#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// True when a point is found that survives shrinking `outlines` (simple
// rings, outlines counter-clockwise and holes clockwise) by `depth` (scaled,
// positive) with miter joins of limit 3; false leaves it open, for the shrink
// itself to decide.
bool shrink_surely_leaves_area(const Polygons& outlines, float depth);

} // namespace Plyvex

#pragma once

// Whether shrinking a region leaves something, shown without the shrink.

#include "engine/geometry/Polygon.hpp"

#include <span>

namespace Plyvex {

// Points stepped in from the middle of the longest edge of `ring`, to the left
// of it (inside a counter-clockwise ring), at each of `distances` (scaled) in
// their order, appended to `out`. A ring of fewer than three points or of no
// length gives none.
void stepped_in_points(const Polygon& ring, std::span<const double> distances, Points& out);

// True when a point is found that survives shrinking `outlines` (simple
// rings, outlines counter-clockwise and holes clockwise) by `depth` (scaled,
// positive) with miter joins of limit 3; false leaves it open, for the shrink
// itself to decide.
bool shrink_surely_leaves_area(const Polygons& outlines, float depth);

} // namespace Plyvex

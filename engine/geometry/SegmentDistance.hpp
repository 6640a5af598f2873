#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"

namespace Plyvex {

// Squared distance from p to the segment; foot receives the nearest point of
// the segment (truncated toward zero inside the segment, an end otherwise).
// The distance is computed from the exact parameter, not from the foot.
double line_foot_point_sq_distance(const Line& line, const Point& p, Point& foot);

// The same squared distance without the foot.
double point_segment_sq_distance(const Point& p, const Point& a, const Point& b);

} // namespace Plyvex

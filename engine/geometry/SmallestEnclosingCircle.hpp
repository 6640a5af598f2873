#pragma once

#include "engine/geometry/Point.hpp"
#include "engine/geometry/Vec.hpp"

namespace Plyvex {

struct EnclosingCircle {
    Vec2d centre = Vec2d::Zero();
    double radius_squared = 0.;
};

// Smallest circle around the points, taken in the order given (no shuffling),
// grown by the tolerance; a point counts as contained strictly inside. No
// points give the zero circle.
EnclosingCircle smallest_enclosing_circle(const Points& points, double tolerance);

} // namespace Plyvex

#pragma once

#include "engine/geometry/Vec.hpp"

namespace Plyvex {

// Centre of the circle through a, b and c. When the cross product of b - a
// and c - a is below the tolerance the points count as collinear and the
// result is the midpoint of the pair farthest apart.
Vec2d circumcentre_of_three(const Vec2d& a, const Vec2d& b, const Vec2d& c, double tolerance);

// The name the geometry kernel uses for the same function.
inline constexpr auto& circle_center_through_points = circumcentre_of_three;

} // namespace Plyvex

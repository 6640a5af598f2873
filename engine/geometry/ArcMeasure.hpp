#pragma once

#include "engine/geometry/Vec.hpp"

// Single precision measures of circular moves, as the G-code analysis reads
// them.
namespace Plyvex {

// Swept angle from start to end about center; start equal to end is a full turn.
float arc_angle_2f(const Vec2f& start, const Vec2f& end, const Vec2f& center, bool ccw);
float arc_length_2f(const Vec2f& start, const Vec2f& end, const Vec2f& center, bool ccw);
// Unit tangent at the point (z = 0); a point at the centre gives zero.
Vec3f arc_tangent_2f(const Vec2f& point, const Vec2f& center, bool ccw);
float vec2f_distance(const Vec2f& a, const Vec2f& b);

} // namespace Plyvex

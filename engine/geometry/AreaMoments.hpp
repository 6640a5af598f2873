#pragma once

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Vec.hpp"

namespace Plyvex {

// Moments of an area in millimetres, single precision.
struct AreaMoments {
    float ixy = 0; // integral of x*y
    float ixx = 0;
    float iyy = 0;
    float sx = 0; // integral of x
    float sy = 0;
    float area = 0; // unsigned
};

// Axes of least and greatest spread; not normalised.
struct PrincipalDirections {
    Vec2f minor = Vec2f::Zero();
    Vec2f major = Vec2f::Zero();
};

AreaMoments triangle_area_moments(const Vec2f& p0, const Vec2f& p1, const Vec2f& p2);

// Clockwise polygons subtract; zero vectors when the total area is not
// positive.
PrincipalDirections polygons_principal_directions(const Polygons& polygons);

} // namespace Plyvex

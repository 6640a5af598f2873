#pragma once

#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// Counter-clockwise hull starting at the lowest of the leftmost points, with
// no repeated and no collinear points. Empty below three distinct points;
// points all on one line give its two ends.
Polygon convex_hull_of_points(Points points);

// Hull of all points of all polygons.
Polygon convex_hull_of_polygons(const Polygons& polygons);

} // namespace Plyvex

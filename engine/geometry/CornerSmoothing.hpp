#pragma once

// Rounding off the convex corners of polygons, so that support and fill outlines have no
// sharp tips that print badly.

#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

// Merges points closer than 0.01 mm to the point before them, then cuts every convex
// corner (turning the way the polygon runs) `distance` back along both its edges, at most
// half of either edge: the corner point becomes two. Nothing is cut for a distance that is
// not positive.
void smooth_polygon_corners(Polygon& polygon, double distance);

// Every polygon smoothed; those left with fewer than 3 points are dropped, the others keep
// their order.
Polygons polygons_smooth_corners(Polygons&& polygons, double distance);

} // namespace Plyvex

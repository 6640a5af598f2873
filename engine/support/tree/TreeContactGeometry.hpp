#pragma once

// Geometry the tree support's contact nodes are placed with: the rotated
// candidate grid over the object, containment tests that look at the box
// first, and moving a point onto an area's outer contour.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"

namespace Plyvex {

// Grid points at `spacing` (scaled) on a grid turned by 22 degrees, within
// [-half_x, half_x] x [-half_y, half_y], in the order they are made. Throws
// InvalidArgument for a spacing below 1 unit or a grid beyond
// `max_points` points.
Points rotated_contact_grid(int32_t half_x, int32_t half_y, double spacing, size_t max_points);

// The border counts as inside.
bool area_contains(const ExPolygon& area, const Point& p);
bool areas_contain(const ExPolygons& areas, const Point& p);

// Moves `p` to the nearest point of the area's outer contour when that lies
// within `limit_mm`; contours of fewer than two points leave it.
void move_to_contour(const ExPolygon& area, Point& p, double limit_mm);

} // namespace Plyvex

#pragma once

// Helpers of the tree support drawing stage: how a hole of a hollow base
// finds the area below it, and the removal of support layers left empty.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"

namespace Plyvex {

class PrintObject;

// The hole vertex and area vertex closest to each other, and the hole vertex
// farthest from the area. True, early, once a pair is closer than the
// threshold (mm squared): the hole touches the area.
bool closest_vertex_pair(const Polygon& hole, const ExPolygon& area, double threshold,
                         Point& hole_point, Point& area_point, Point& farthest);
// Every point inside the polygon or on its outline.
bool all_points_inside(const Points& points, const Polygon& polygon);
// Deletes the support layers thinner than 1e-4 mm and links the rest in order.
void remove_empty_support_layers(PrintObject& object);

} // namespace Plyvex

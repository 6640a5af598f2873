#pragma once

// Helpers of the tree support drawing stage: how a hole of a hollow base
// finds the area below it, and the removal of support layers left empty.

#include "engine/geometry/ExPolygon.hpp"
#include "engine/geometry/Point.hpp"
#include "engine/geometry/Polygon.hpp"

#include <cstdint>

namespace Plyvex {

class PrintObject;

// The hole vertex and area vertex closest to each other, and the hole vertex
// farthest from the area. True, early, once a pair is closer than the
// threshold (mm squared): the hole touches the area.
bool closest_vertex_pair(const Polygon& hole, const ExPolygon& area, double threshold,
                         Point& hole_point, Point& area_point, Point& farthest);
// A hole carried down: where it heads, by how much per layer (scaled), and
// for how many more layers.
struct HoleShift {
    Point anchor;
    Point step;
    int32_t layers_left = 0;
};

// What an area of the layer below made of a hole above it.
struct CarriedHole {
    // The area answered for the hole: the areas after it are not tried.
    bool taken = false;
    // The hole was clear of the area's outlines and starts a new walk.
    bool started = false;
    // A hole was appended to the area, recorded by `shift`.
    bool appended = false;
    HoleShift shift;
};

// Carries a hole of a hollow base into an area of the layer below (`width`:
// the support line width, scaled). A hole inside the area and clear of its
// outlines starts anew: moved half a width toward the nearest outline,
// shrunk by a quarter, for 25 more layers. Otherwise a hole already carried
// (`carried`, null when not) goes on while it has layers left and its anchor
// lies in the area: moved one step, grown by half a width.
CarriedHole carry_hole(const Polygon& hole, const HoleShift* carried, double width,
                       ExPolygon& area);
// Every point inside the polygon or on its outline.
bool all_points_inside(const Points& points, const Polygon& polygon);
// Deletes the support layers thinner than 1e-4 mm and links the rest in order.
void remove_empty_support_layers(PrintObject& object);

} // namespace Plyvex

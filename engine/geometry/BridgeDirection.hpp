#pragma once

// How well an overhang can be bridged along its best direction, judged from
// its edges that float in the air.

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Vec.hpp"

#include <utility>

namespace Plyvex {

// (cost, direction): the normal of the floating edges across which they run
// least, its cost the sum of |edge . normal| over all edges, the direction
// perpendicular to it (the unit vector against the edge that gave the
// normal, the edge's right-hand normal being the candidate). Of equal costs
// the normal of the earliest edge wins. Without edges: cost 0 and the
// area's minor axis, the short way across it.
std::pair<double, Vec2d> bridge_direction_from_floating_edges(const Lines& floating_edges,
                                                              const Polygons& overhang_area);

} // namespace Plyvex

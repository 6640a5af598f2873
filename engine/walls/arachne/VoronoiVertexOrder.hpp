#pragma once

// Whether the edges around every vertex of a Voronoi diagram turn in a
// consistent order, judged with exact orientation predicates: the diagram
// builder can produce non-planar diagrams on nearly degenerate input.

#include "engine/geometry/VoronoiDiagram.hpp"

namespace Plyvex::Arachne {

// False as soon as three consecutive linear edges around a vertex are out of
// order.
bool hasConsistentVertexOrder(const VoronoiDiagram& diagram);

} // namespace Plyvex::Arachne

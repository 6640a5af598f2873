#pragma once

// Whether an area lies wholly within a distance of some outlines, settled
// from the area's vertices and its size instead of by growing the outlines.

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/ExPolygon.hpp"

namespace Plyvex {

// True only when every point of the area lies within `reach` (scaled units)
// of an edge of the outlines: no point of it is farther from a vertex than
// half the longer edge at that vertex, no point farther from the area's
// outline than the radius of a disk of its contour's area, and each vertex lies close
// enough to an edge for the three together to stay within the reach. False
// settles nothing. `boxes` holds each outline's box, in the outlines' order;
// outlines whose boxes lie beyond the reach are not visited. Where the
// outlines are closed regions whose edges border them (the output of an
// offset or a clipping), the area then lies inside them grown by the reach.
bool within_reach(const ExPolygon& area, const Polygons& outlines, const BoundingBoxes& boxes,
                  double reach);

} // namespace Plyvex

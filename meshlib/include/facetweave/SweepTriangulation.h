#pragma once
// Triangulation of polygons with holes by a plane sweep: the region left of
// every ring (outer rings counter-clockwise, holes clockwise) is cut into
// y-monotone pieces at its split and merge corners, and each piece is
// triangulated along its two chains. O(n log n) whatever the shape (combs,
// spirals, thousands of holes), and every orientation is decided exactly.

#include <array>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

using RingTriangle = std::array<int, 3>;

// Counter-clockwise triangles of point numbers covering exactly the region
// left of the rings, every ring corner kept. Rings may run along the same
// line, never cross or touch; a corner repeated next to itself is dropped.
// False, with out emptied, for input the sweep cannot cut into proper
// triangles (crossing or touching rings, a ring without area, a triangle of
// no area the corners force): callers fall back to ear clipping there.
bool sweepTriangulate(const std::vector<trimesh::dvec2>& points,
                      const std::vector<std::vector<int>>& rings, std::vector<RingTriangle>& out);

} // namespace facetweave

#pragma once
// Triangulation of polygons given as rings of point numbers in x-y: a simple
// ring is triangulated exactly (n - 2 triangles covering its area, every
// corner kept), and holes are triangulated with their outer ring. The
// monotone sweep (facetweave/SweepTriangulation.h) does the work in
// O(n log n); rings it cannot cut (a corner repeated at two numbers, rings
// touching at a point) go to ear clipping, which tests ears only against the
// non-convex corners, kept on a grid, and bridges holes into their outer
// ring.

#include <vector>

#include "facetweave/SweepTriangulation.h"
#include "trimesh/Vec.h"

namespace facetweave {

// Triangles of the ring (point numbers, wound like the ring). The ring's own
// turn decides its orientation; clockwiseHint settles a ring of no area.
// Corners may repeat (an outline touching itself); a ring left without ears
// (no area) is closed by a fan, so every ring edge is used once.
std::vector<RingTriangle> earClipRing(const std::vector<trimesh::dvec2>& points,
                                      const std::vector<int>& ring, bool clockwiseHint);

// The outer ring with holes inside it (rings of point numbers, any
// orientation): counter-clockwise triangles using exactly these points.
// False, with out empty, when a hole has no corner of the outer ring to its
// left to bridge to (it does not lie inside).
bool earClipWithHoles(const std::vector<trimesh::dvec2>& points, const std::vector<int>& outer,
                      const std::vector<std::vector<int>>& holes, std::vector<RingTriangle>& out);

} // namespace facetweave

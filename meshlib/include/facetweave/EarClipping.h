#pragma once
// Ear clipping of polygons given as rings of point numbers in x-y: a simple
// ring is triangulated exactly (n - 2 triangles covering its area, every
// corner kept), and holes are bridged into their outer ring first. The ear
// test looks only at the corners that are not convex, kept on a grid, under
// the ear itself: small ears cost a few steps each (a 10^5-corner spiral
// about 0.1 s), ears as wide as the ring (a comb's back) a scan across it.

#include <array>
#include <vector>

#include "trimesh/Vec.h"

namespace facetweave {

using RingTriangle = std::array<int, 3>;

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

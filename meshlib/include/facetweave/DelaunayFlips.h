#pragma once
// Edge flips that turn a triangulation of points in x-y into the constrained
// Delaunay triangulation of its own edges: every edge not held fixed is
// flipped while the vertex across it lies inside a triangle's circumcircle.
// A triangulation from a sweep or from ear clipping has long slivers whose
// height is below the rounding of later coordinates (a sliver a few
// millimetres long and a micrometre high folds over when its corners are
// rounded to floats); the flips give each triangle the fattest corners the
// fixed edges allow, without moving, adding or dropping a point.

#include <cstdint>
#include <vector>

#include "facetweave/SweepTriangulation.h"
#include "trimesh/Vec.h"

namespace facetweave {

// An edge between two point numbers, either way round.
inline std::uint64_t undirectedEdgeKey(int a, int b) {
    const auto lo = static_cast<std::uint32_t>(a < b ? a : b);
    const auto hi = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// Flips the counter-clockwise triangles in place. `fixedEdges` holds the
// undirected keys of the edges that stay (borders and cuts), sorted. Edges
// with one triangle are never flipped; the circle and turn tests are exact,
// and a flip is made only when both new triangles turn counter-clockwise, so
// the triangles stay a valid triangulation of the same region. Single-threaded; no failure.
void delaunayFlips(const std::vector<trimesh::dvec2>& points, std::vector<RingTriangle>& triangles,
                   const std::vector<std::uint64_t>& fixedEdges);

} // namespace facetweave

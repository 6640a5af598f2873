#pragma once
// The sign of a 2D orientation, decided exactly for any finite double
// coordinates: a fast filtered evaluation settles almost every call, and the
// triples rounding cannot settle (nearly or exactly on one line) are decided
// with exact expansion arithmetic. Topology built on these signs never
// contradicts itself, however thin the triangles get.

#include "trimesh/Vec.h"

namespace facetweave {

// +1 when a -> b -> c turns left (counter-clockwise), -1 when it turns right,
// 0 when the three points lie on one line.
int orientSign(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c);

// The sign of cross(b - a, d - c): +1 when direction c -> d lies
// counter-clockwise of direction a -> b (within half a turn), 0 when they are
// parallel.
int crossSign(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c,
              const trimesh::dvec2& d);

} // namespace facetweave

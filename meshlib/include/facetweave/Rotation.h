#pragma once
// Shortest-arc rotations between directions and the 4x4 LU pair the text
// mesh and the honeycomb shells invert their transforms with.

#include <cstdint>

#include "trimesh/Transform.h"
#include "trimesh/Vec.h"
#include "trimesh/XForm.h"

namespace facetweave {

// The rotation (zero translation) that carries direction a onto direction b,
// computed in doubles. Opposite directions give the half-turn about the axis
// (a.y, -a.x, 0), or about x when a is along z. A zero vector gives the
// identity.
trimesh::XForm<double> rotationBetween(const trimesh::vec3& a, const trimesh::vec3& b);

// The right-handed rotation by `radians` about `axis` (normalised here); the
// identity for a zero axis.
trimesh::XForm<double> rotationAbout(const trimesh::vec3& axis, double radians);

// Row-by-row 4x4 LU decomposition in place (element (i, j) at a[i][j]);
// false for a singular matrix.
inline bool luDecompose4x4(double a[4][4], std::int32_t pivots[4]) {
    return trimesh::luDecompose(a, pivots);
}

// Solves a x = b in place with a matrix decomposed by luDecompose4x4.
inline void luSolve4x4(const double a[4][4], const std::int32_t pivots[4], double b[4]) {
    trimesh::luSolve(a, pivots, b);
}

} // namespace facetweave

#pragma once
// Applying homogeneous transforms to a mesh in place.

#include "trimesh/TriMesh.h"
#include "trimesh/XForm.h"

namespace trimesh {

// Positions are mapped as points (with the projective divide), normals by
// the inverse transpose; a valid box or sphere is recomputed.
void transformMesh(TriMesh* mesh, const XForm<double>& xf);
void translateMesh(TriMesh* mesh, const Vec<3, float>& offset);

// In-place LU decomposition (Crout, implicit scaled partial pivoting) of
// a[row][col]; `pivots` receives the row swaps. False for a singular matrix.
bool luDecompose(double a[4][4], int pivots[4]);
// Solves a x = b with a decomposed by luDecompose; b is replaced by x.
void luSolve(const double a[4][4], const int pivots[4], double b[4]);
// The inverse of xf through the LU pair; the identity when xf is singular.
XForm<double> inverseOf(const XForm<double>& xf);

} // namespace trimesh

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

} // namespace trimesh

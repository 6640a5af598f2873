#pragma once
// Eigen-decomposition of a symmetric 3x3 float matrix.

namespace trimesh {

// Replaces `a` by its eigenvectors, one per column, and stores the
// eigenvalues in ascending order in `values`, column i matching values[i].
void eigenSymmetric3(float a[3][3], float values[3]);

} // namespace trimesh

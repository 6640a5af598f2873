/*
 * Applies a 4x4 matrix to a mesh's vertices and normals. Vertices take the matrix itself, while
 * normals take the transpose of its inverse, which keeps them perpendicular to the surface under
 * uneven scaling. That inverse comes from an LU factorisation, solved once per unit column. A box
 * or sphere that was valid before the move is recomputed after it.
 */
#include "trimesh/Transform.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace trimesh {

// Factors a in place with scaled partial pivoting: the unit lower factor lies below the diagonal,
// the upper one on and above it. On false, a and pivots may be partly written, so luSolve must not
// use them.
bool luDecompose(double a[4][4], int pivots[4]) {
    double scale[4];
    for (int i = 0; i < 4; ++i) {
        double big = 0.0;
        for (int j = 0; j < 4; ++j)
            big = std::max(big, std::fabs(a[i][j]));
        if (big == 0.0)
            return false;
        // Rows compete by size relative to their own largest entry: 4 in a row whose largest is 8
        // scores 0.5 and loses to 1 in a row whose largest is 1.
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < 4; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            double dum = scale[i] * std::fabs(sum);
            if (dum > big) {
                big = dum;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 0; k < 4; ++k)
                std::swap(a[imax][k], a[j][k]);
            // The old row j now sits at imax, so its factor moves along; scale[j] itself is not
            // read again.
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        if (a[j][j] == 0.0)
            return false;
        for (int i = j + 1; i < 4; ++i)
            a[i][j] /= a[j][j];
    }
    return true;
}

void luSolve(const double a[4][4], const int pivots[4], double b[4]) {
    int first = -1;
    for (int i = 0; i < 4; ++i) {
        int ip = pivots[i];
        double sum = b[ip];
        b[ip] = b[i];
        // Leading zeros of b add nothing to the sums, so these start at the first nonzero entry,
        // which shortens the work for unit columns.
        if (first >= 0) {
            for (int j = first; j < i; ++j)
                sum -= a[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = 3; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < 4; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

namespace {

// Inverse as n[row][col]; the identity when xf is singular.
void inverse(const XForm<double>& xf, double n[4][4]) {
    double lu[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            lu[r][c] = xf(r, c);
            n[r][c] = r == c ? 1.0 : 0.0;
        }
    int pivots[4];
    if (!luDecompose(lu, pivots))
        return;
    for (int k = 0; k < 4; ++k) {
        double col[4] = {0, 0, 0, 0};
        col[k] = 1.0;
        luSolve(lu, pivots, col);
        for (int r = 0; r < 4; ++r)
            n[r][k] = col[r];
    }
}

} // namespace

XForm<double> inverseOf(const XForm<double>& xf) {
    double n[4][4];
    inverse(xf, n);
    XForm<double> out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out(r, c) = n[r][c];
    return out;
}

void transformMesh(TriMesh* mesh, const XForm<double>& xf) {
    if (!mesh)
        return;
    // Each vertex on its own: a large model's serial pass would hold up every
    // thread behind it.
    std::vector<Vec<3, float>>& vertices = mesh->vertices;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, vertices.size(), std::size_t(1) << 14),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i)
                              vertices[i] = xf * vertices[i];
                      });
    if (!mesh->normals.empty()) {
        double n[4][4];
        inverse(xf, n);
        for (auto& v : mesh->normals) {
            double x = v[0], y = v[1], z = v[2];
            // The inverse of an affine matrix has the last row 0 0 0 1, so w is 1 there.
            double w = n[3][0] * x + n[3][1] * y + n[3][2] * z + n[3][3];
            v = Vec<3, float>(float((n[0][0] * x + n[1][0] * y + n[2][0] * z) / w),
                              float((n[0][1] * x + n[1][1] * y + n[2][1] * z) / w),
                              float((n[0][2] * x + n[1][2] * y + n[2][2] * z) / w));
            normalize(v);
        }
    }
    if (mesh->bbox.valid) {
        // computeBoundingBox returns early while the box is marked valid, so the flag must be
        // cleared first.
        mesh->bbox.valid = false;
        mesh->computeBoundingBox();
    }
    if (mesh->bsphere.valid) {
        mesh->bsphere.valid = false;
        mesh->computeBoundingSphere();
    }
}

void translateMesh(TriMesh* mesh, const Vec<3, float>& offset) {
    transformMesh(mesh, XForm<double>::trans(offset[0], offset[1], offset[2]));
}

} // namespace trimesh

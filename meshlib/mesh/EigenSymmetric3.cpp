// Householder reduction to tridiagonal form, then the QL algorithm with
// implicit shifts, in single precision.

#include "trimesh/EigenSymmetric3.h"

#include <algorithm>
#include <cmath>

namespace trimesh {
namespace {

constexpr int n = 3;

// V comes in symmetric, and just its lower triangle is read. It leaves holding the accumulated
// orthogonal transformation, with the diagonal in d and the subdiagonal in e[1] and e[2]. Until
// then d carries the row being reduced and e is scratch space.
void tridiagonalize(float V[3][3], float d[3], float e[3]) {
    for (int j = 0; j < n; ++j)
        d[j] = V[n - 1][j];
    for (int i = n - 1; i > 0; --i) {
        float scale = 0.0f, h = 0.0f;
        for (int k = 0; k < i; ++k)
            scale += std::fabs(d[k]);
        // The row is already zero left of the diagonal, so no reflection is built. h stays 0, and
        // that zero in d[i] makes the accumulation loop skip this step.
        if (scale == 0.0f) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = V[i - 1][j];
                V[i][j] = 0.0f;
                V[j][i] = 0.0f;
            }
        } else {
            // Scaling keeps the squares from overflowing or vanishing. A row (3, 4) has scale 7
            // and h = 25/49, so g = -5/7 and e[2] = -5, the row's length with the sign picked
            // next.
            for (int k = 0; k < i; ++k) {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            float f = d[i - 1];
            float g = std::sqrt(h);
            // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling.
            if (f > 0.0f)
                g = -g;
            e[i] = scale * g;
            h -= f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j)
                e[j] = 0.0f;
            for (int j = 0; j < i; ++j) {
                f = d[j];
                // The reflection vector is parked above the diagonal in column i, where the
                // accumulation loop reads it back.
                V[j][i] = f;
                g = e[j] + V[j][j] * f;
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += V[k][j] * d[k];
                    e[k] += V[k][j] * f;
                }
                e[j] = g;
            }
            f = 0.0f;
            for (int j = 0; j < i; ++j) {
                e[j] /= h;
                f += e[j] * d[j];
            }
            // Taking this multiple of d out of e turns the two-sided reflection into one symmetric
            // rank-two update, done on the lower triangle alone.
            float hh = f / (h + h);
            for (int j = 0; j < i; ++j)
                e[j] -= hh * d[j];
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k)
                    V[k][j] -= (f * e[k] + g * d[k]);
                d[j] = V[i - 1][j];
                V[i][j] = 0.0f;
            }
        }
        d[i] = h;
    }
    // Accumulate the transformations.
    for (int i = 0; i < n - 1; ++i) {
        // The finished diagonal entry moves to the last row before the identity overwrites it; the
        // closing loop collects it into d.
        V[n - 1][i] = V[i][i];
        V[i][i] = 1.0f;
        float h = d[i + 1];
        if (h != 0.0f) {
            for (int k = 0; k <= i; ++k)
                d[k] = V[k][i + 1] / h;
            for (int j = 0; j <= i; ++j) {
                float g = 0.0f;
                for (int k = 0; k <= i; ++k)
                    g += V[k][i + 1] * V[k][j];
                for (int k = 0; k <= i; ++k)
                    V[k][j] -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k)
            V[k][i + 1] = 0.0f;
    }
    for (int j = 0; j < n; ++j) {
        d[j] = V[n - 1][j];
        V[n - 1][j] = 0.0f;
    }
    V[n - 1][n - 1] = 1.0f;
    e[0] = 0.0f;
}

void diagonalize(float V[3][3], float d[3], float e[3]) {
    // After this move e[i] couples d[i] with d[i + 1].
    for (int i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0.0f;
    float f = 0.0f, tst1 = 0.0f;
    const float eps = std::ldexp(1.0f, -23);
    for (int l = 0; l < n; ++l) {
        tst1 = std::max(tst1, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        // Looks for the first negligible coupling, where the matrix splits. The negated test
        // counts NaN as not negligible, so the bound on m must end the scan.
        while (m < n - 1 && !(std::fabs(e[m]) <= eps * tst1))
            ++m;
        if (m > l) {
            // Bounded: a NaN input must not spin forever.
            for (int iter = 0; iter < 60; ++iter) {
                // The shift h comes from the leading 2x2 block. For d = (2, 2) and e = 1, p = 0
                // and r = 1 give h = 1; the sweep then leaves 0 and 2, and adding f = 1 back
                // yields the eigenvalues 1 and 3.
                float g = d[l];
                float p = (d[l + 1] - g) / (2.0f * e[l]);
                float r = std::hypot(p, 1.0f);
                if (p < 0)
                    r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                float dl1 = d[l + 1];
                float h = g - d[l];
                for (int i = l + 2; i < n; ++i)
                    d[i] -= h;
                f += h;
                p = d[m];
                float c = 1.0f, c2 = c, c3 = c;
                float el1 = e[l + 1];
                float s = 0.0f, s2 = 0.0f;
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = std::hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (int k = 0; k < n; ++k) {
                        h = V[k][i + 1];
                        V[k][i + 1] = s * V[k][i] + c * h;
                        V[k][i] = c * V[k][i] - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
                // Written negated so that a NaN also leaves the loop.
                if (!(std::fabs(e[l]) > eps * tst1))
                    break;
            }
        }
        // Every shift so far was also taken from the later diagonal entries, so f is not reset
        // between values of l.
        d[l] += f;
        e[l] = 0.0f;
    }
    // Selection sort, ascending, carrying the eigenvector columns along.
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        float p = d[i];
        for (int j = i + 1; j < n; ++j) {
            if (d[j] < p) {
                k = j;
                p = d[j];
            }
        }
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            for (int j = 0; j < n; ++j)
                std::swap(V[j][i], V[j][k]);
        }
    }
}

} // namespace

// On return a holds the eigenvectors as columns, column i belonging to values[i], with the values
// ascending. The input matrix is overwritten.
void eigenSymmetric3(float a[3][3], float values[3]) {
    float e[3] = {};
    tridiagonalize(a, values, e);
    diagonalize(a, values, e);
}

} // namespace trimesh

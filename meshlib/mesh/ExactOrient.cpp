// Exact signs of 2D orientation determinants (see the header).
#include "facetweave/ExactOrient.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace facetweave {

namespace {

// Bound on the rounding error of the filtered determinant, relative to the
// sum of the magnitudes of its two products (3 + 16 eps) eps.
constexpr double kFilterBound = 3.3306690738754716e-16;

// The exact sum of products, kept as a non-overlapping expansion: each product
// splits into its rounded value and its exact error (fma), and each part is
// added with the error-free two-sum.
class ExactSum {
public:
    void addProduct(double a, double b) {
        const double p = a * b;
        add(std::fma(a, b, -p));
        add(p);
    }

    int sign() const {
        for (std::size_t i = size_; i-- > 0;) {
            if (parts_[i] != 0.0) {
                return parts_[i] > 0.0 ? 1 : -1;
            }
        }
        return 0;
    }

private:
    void add(double b) {
        double q = b;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const double sum = q + parts_[i];
            const double bv = sum - q;
            const double av = sum - bv;
            const double low = (q - av) + (parts_[i] - bv);
            q = sum;
            if (low != 0.0) {
                parts_[kept++] = low;
            }
        }
        if (q != 0.0) {
            parts_[kept++] = q;
        }
        size_ = kept;
    }

    // Sixteen products give at most 32 parts; each add keeps at most one more.
    std::array<double, 40> parts_{};
    std::size_t size_ = 0;
};

int filteredSign(double left, double right) {
    const double det = left - right;
    const double bound = kFilterBound * (std::abs(left) + std::abs(right));
    if (det > bound) {
        return 1;
    }
    if (-det > bound) {
        return -1;
    }
    return 2; // undecided
}

} // namespace

int orientSign(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c) {
    const int fast = filteredSign((a[0] - c[0]) * (b[1] - c[1]), (a[1] - c[1]) * (b[0] - c[0]));
    if (fast != 2) {
        return fast;
    }
    // (b - a) x (c - a) expanded into products of the coordinates themselves,
    // each exact in two doubles.
    ExactSum s;
    s.addProduct(b[0], c[1]);
    s.addProduct(-b[0], a[1]);
    s.addProduct(-a[0], c[1]);
    s.addProduct(-b[1], c[0]);
    s.addProduct(b[1], a[0]);
    s.addProduct(a[1], c[0]);
    return s.sign();
}

int crossSign(const trimesh::dvec2& a, const trimesh::dvec2& b, const trimesh::dvec2& c,
              const trimesh::dvec2& d) {
    const int fast = filteredSign((b[0] - a[0]) * (d[1] - c[1]), (b[1] - a[1]) * (d[0] - c[0]));
    if (fast != 2) {
        return fast;
    }
    ExactSum s;
    s.addProduct(b[0], d[1]);
    s.addProduct(-b[0], c[1]);
    s.addProduct(-a[0], d[1]);
    s.addProduct(a[0], c[1]);
    s.addProduct(-b[1], d[0]);
    s.addProduct(b[1], c[0]);
    s.addProduct(a[1], d[0]);
    s.addProduct(-a[1], c[0]);
    return s.sign();
}

} // namespace facetweave

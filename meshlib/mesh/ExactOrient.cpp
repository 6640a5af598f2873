// Exact signs of 2D orientation determinants (see the header).
#include "facetweave/ExactOrient.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "meshlib/mesh/ExactExpansion.h"

namespace facetweave {

namespace {

// Bound on the rounding error of the filtered determinant, relative to the
// sum of the magnitudes of its two products (3 + 16 eps) eps.
constexpr double kFilterBound = 3.3306690738754716e-16;

// The exact sum of products, kept as an expansion.
class ExactSum {
public:
    void addProduct(double a, double b) {
        size_ = detail::expansionAddProduct(parts_.data(), size_, a, b);
    }

    int sign() const { return size_ == 0 ? 0 : parts_[size_ - 1] > 0.0 ? 1 : -1; }

private:
    // Each product adds at most two parts, and no determinant here has more
    // than eight products.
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

#pragma once
// Exact sums of doubles kept as non-overlapping expansions: parts of
// increasing magnitude, zero parts dropped, so the sign of the number is that
// of its last part. The exact predicates build their determinants from these.

#include <cmath>
#include <cstddef>

namespace facetweave::detail {

// Adds b exactly to the `size` parts at `parts` (error-free two-sum down the
// parts) and returns the new count; `parts` must have room for size + 1.
inline std::size_t expansionAdd(double* parts, std::size_t size, double b) {
    double q = b;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const double sum = q + parts[i];
        const double bv = sum - q;
        const double av = sum - bv;
        const double low = (q - av) + (parts[i] - bv);
        q = sum;
        if (low != 0.0) {
            parts[kept++] = low;
        }
    }
    if (q != 0.0) {
        parts[kept++] = q;
    }
    return kept;
}

// Adds the product x * y exactly: its rounded value and its rounding error
// (fma) are each a double.
inline std::size_t expansionAddProduct(double* parts, std::size_t size, double x, double y) {
    const double p = x * y;
    size = expansionAdd(parts, size, std::fma(x, y, -p));
    return expansionAdd(parts, size, p);
}

} // namespace facetweave::detail

/*
 * Solves linear systems whose non-zero entries lie in a band around the diagonal. The matrix is
 * scaled row by row and factored in place into a lower and an upper triangle; a solve then runs
 * forwards through the first and backwards through the second. Both passes need the factored
 * matrix, and the forward one also needs the saved row scales.
 */
#include "engine/utils/BandedMatrix.hpp"

#include "engine/utils/Exception.hpp"

#include <algorithm>

namespace Plyvex {

void BandedMatrix::resize(int dimension, int upper_count, int lower_count) {
    if (dimension < 0 || upper_count < 0 || lower_count < 0)
        throw InvalidArgument("BandedMatrix: negative size");
    dimension_ = dimension;
    upper_count_ = upper_count;
    lower_count_ = lower_count;
    // Both sets of bands are indexed by row, and each band has full length, so a few entries at
    // its ends go unused.
    upper_.assign(size_t(upper_count) + 1, std::vector<double>(size_t(dimension), 0.));
    lower_.assign(size_t(lower_count) + 1, std::vector<double>(size_t(dimension), 0.));
}

double& BandedMatrix::at(int i, int j) {
    const int k = j - i;
    if (i < 0 || j < 0 || i >= dimension_ || j >= dimension_ || k > upper_count_ ||
        -k > lower_count_)
        throw InvalidArgument("BandedMatrix: element outside the band");
    // The diagonal lives in upper_[0]; lower_[0] is never reached from here.
    return k >= 0 ? upper_[size_t(k)][size_t(i)] : lower_[size_t(-k)][size_t(i)];
}

double BandedMatrix::at(int i, int j) const {
    return const_cast<BandedMatrix*>(this)->at(i, j);
}

// No rows are swapped, so each pivot must be non-zero. For rows (4, 1) and (1, 3), scaling gives
// (1, 0.25) and (1/3, 1); elimination keeps 1/3 and leaves 11/12 as the last pivot.
void BandedMatrix::decompose() {
    const int n = dimension_;
    for (int i = 0; i < n; ++i) {
        // Copied first, because the loop below scales the diagonal as well.
        const double s = 1. / at(i, i);
        saved_inverse_diagonal(i) = s;
        for (int j = std::max(0, i - lower_count_); j <= std::min(n - 1, i + upper_count_); ++j)
            at(i, j) *= s;
        at(i, i) = 1.;
    }
    for (int k = 0; k < n; ++k) {
        for (int i = k + 1; i <= std::min(n - 1, k + lower_count_); ++i) {
            const double f = -at(i, k) / at(k, k);
            // The multiplier takes the place of the eliminated entry, where solve_lower reads it.
            at(i, k) = -f;
            for (int j = k + 1; j <= std::min(n - 1, k + upper_count_); ++j)
                at(i, j) += f * at(k, j);
        }
    }
}

std::vector<double> BandedMatrix::solve(const std::vector<double>& rhs, bool decomposed) {
    // Factoring overwrites the matrix, so further right-hand sides must pass decomposed as true.
    if (!decomposed)
        decompose();
    return solve_upper(solve_lower(rhs));
}

std::vector<double> BandedMatrix::solve_lower(const std::vector<double>& rhs) const {
    if (rhs.size() != size_t(dimension_))
        throw InvalidArgument("BandedMatrix: right-hand side of another size");
    std::vector<double> z(rhs.size());
    for (int i = 0; i < dimension_; ++i) {
        double sum = 0;
        for (int j = std::max(0, i - lower_count_); j < i; ++j)
            sum += at(i, j) * z[size_t(j)];
        // The right-hand side gets the same scale as its row; the lower triangle's diagonal is 1,
        // so nothing is divided.
        z[size_t(i)] = rhs[size_t(i)] * saved_inverse_diagonal(i) - sum;
    }
    return z;
}

std::vector<double> BandedMatrix::solve_upper(const std::vector<double>& z) const {
    if (z.size() != size_t(dimension_))
        throw InvalidArgument("BandedMatrix: right-hand side of another size");
    std::vector<double> x(z.size());
    // Runs upwards because row i needs the results of the rows below it.
    for (int i = dimension_ - 1; i >= 0; --i) {
        double sum = 0;
        for (int j = i + 1; j <= std::min(dimension_ - 1, i + upper_count_); ++j)
            sum += at(i, j) * x[size_t(j)];
        x[size_t(i)] = (z[size_t(i)] - sum) / at(i, i);
    }
    return x;
}

} // namespace Plyvex

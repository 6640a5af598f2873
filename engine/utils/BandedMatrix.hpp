#pragma once

// A square matrix stored by diagonals, with an LU decomposition without pivoting and the
// two substitutions; enough for the tridiagonal systems of spline fitting.

#include <cstddef>
#include <vector>

namespace Plyvex {

class BandedMatrix {
public:
    void resize(int dimension, int upper_count, int lower_count);
    int dimension() const { return dimension_; }
    // Element (i, j); throws InvalidArgument outside the band.
    double& at(int i, int j);
    double at(int i, int j) const;

    // In place; row i is scaled by the inverse of its diagonal, which is kept for
    // solve_lower.
    void decompose();
    // Solves A x = rhs, decomposing first unless told it is decomposed already.
    std::vector<double> solve(const std::vector<double>& rhs, bool decomposed = false);
    std::vector<double> solve_lower(const std::vector<double>& rhs) const;
    std::vector<double> solve_upper(const std::vector<double>& z) const;

private:
    double& saved_inverse_diagonal(int i) { return lower_[0][size_t(i)]; }
    double saved_inverse_diagonal(int i) const { return lower_[0][size_t(i)]; }

    int dimension_ = 0;
    int upper_count_ = 0;
    int lower_count_ = 0;
    // upper_[k][i] = (i, i + k); lower_[k][i] = (i, i - k) for k > 0.
    std::vector<std::vector<double>> upper_;
    std::vector<std::vector<double>> lower_;
};

} // namespace Plyvex

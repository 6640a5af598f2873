/*
 * Fitting solves one tridiagonal system for the second-order coefficients and derives the first-
 * and third-order ones from them. Evaluation then finds the piece that holds the argument and
 * computes its cubic, or a straight line outside the points. fit must have succeeded before value
 * is called.
 */
#include "engine/utils/CubicSpline.hpp"

#include "engine/utils/BandedMatrix.hpp"
#include "engine/utils/Exception.hpp"

#include <algorithm>

namespace Plyvex {

void CubicSpline::fit(std::vector<double> x, std::vector<double> y) {
    const size_t n = x.size();
    if (n < 2 || y.size() != n)
        throw InvalidArgument("CubicSpline: needs at least two points with one value each");
    constexpr double third = 0.3333333333333333;
    constexpr double two_thirds = 0.6666666666666666;
    BandedMatrix a;
    a.resize(int(n), 1, 1);
    std::vector<double> r(n, 0.);
    for (size_t j = 1; j + 1 < n; ++j) {
        const int i = int(j);
        a.at(i, i - 1) = (x[j] - x[j - 1]) * third;
        a.at(i, i) = (x[j + 1] - x[j - 1]) * two_thirds;
        a.at(i, i + 1) = (x[j + 1] - x[j]) * third;
        // The right side is the change of slope at the point: for points (0,0), (1,1), (2,0) it is
        // -1 - 1 = -2, the diagonal is 4/3, and so c_[1] becomes -1.5.
        r[j] = (y[j + 1] - y[j]) / (x[j + 1] - x[j]) - (y[j] - y[j - 1]) / (x[j] - x[j - 1]);
    }
    // Natural ends: prescribed second derivatives of 0.
    a.at(0, 0) = 2;
    a.at(0, 1) = 0;
    a.at(int(n) - 1, int(n) - 1) = 2;
    a.at(int(n) - 1, int(n) - 2) = 0;
    c_ = a.solve(r);

    b_.assign(n, 0.);
    d_.assign(n, 0.);
    for (size_t i = 0; i + 1 < n; ++i) {
        const double h = x[i + 1] - x[i];
        d_[i] = (c_[i + 1] - c_[i]) * third / h;
        b_[i] = (y[i + 1] - y[i]) / h - (2 * c_[i] + c_[i + 1]) * third * h;
    }
    const double h = x[n - 1] - x[n - 2];
    d_[n - 1] = 0;
    // The slope at the end of the last piece, so the line beyond continues without a kink.
    b_[n - 1] = d_[n - 2] * 3 * h * h + c_[n - 2] * 2 * h + b_[n - 2];
    c0_ = c_[0];
    x_ = std::move(x);
    y_ = std::move(y);
}

double CubicSpline::value(double t) const {
    if (x_.empty())
        throw InvalidArgument("CubicSpline: not fitted");
    const size_t n = x_.size();
    const auto above = std::upper_bound(x_.begin(), x_.end(), t);
    // A t equal to a point selects the piece starting there; a t before the first point would
    // underflow the subtraction, hence 0.
    const size_t k = above == x_.begin() ? 0 : size_t(above - x_.begin()) - 1;
    const double h = t - x_[k];
    if (t < x_[0])
        return (c0_ * h + b_[0]) * h + y_[0];
    if (t > x_[n - 1])
        return (c_[n - 1] * h + b_[n - 1]) * h + y_[n - 1];
    return ((d_[k] * h + c_[k]) * h + b_[k]) * h + y_[k];
}

} // namespace Plyvex

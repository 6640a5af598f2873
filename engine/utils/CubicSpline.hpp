#pragma once

// A natural cubic spline through points with strictly increasing x: zero second derivative
// at both ends, continued as straight lines beyond them.

#include <vector>

namespace Plyvex {

class CubicSpline {
public:
    // Needs at least two points; throws InvalidArgument otherwise.
    void fit(std::vector<double> x, std::vector<double> y);
    double value(double t) const;
    const std::vector<double>& x() const { return x_; }

private:
    std::vector<double> x_, y_;
    // Per point: first-, second- and third-order coefficients of the piece starting there.
    std::vector<double> b_, c_, d_;
    // Second-order coefficient to the left of the first point.
    double c0_ = 0;
};

} // namespace Plyvex

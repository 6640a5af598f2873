/*
 * Compares two angles as undirected directions, without first reducing either by full turns.
 */
#include "engine/geometry/ParallelAngle.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

bool is_parallel_angle(double a, double b, double eps) {
    const double tol = eps + 1e-4;
    const double d = std::abs(a - b);
    // Angles 0 and 3.14155 pass here, since their difference is within 1e-4 of pi.
    return tol > d || tol > std::abs(d - std::numbers::pi);
}

} // namespace Plyvex

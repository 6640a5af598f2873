/*
 * Solves for the centre relative to a, and falls back to a midpoint when the points are nearly
 * collinear.
 */
#include "engine/geometry/Circumcentre.hpp"

#include <cmath>

namespace Plyvex {

Vec2d circumcentre_of_three(const Vec2d& a, const Vec2d& b, const Vec2d& c, double tolerance) {
    const Vec2d u = b - a;
    const Vec2d v = c - a;
    const double lb = u.squaredNorm();
    const double lc = v.squaredNorm();
    const double d = u.x() * v.y() - u.y() * v.x();
    if (std::abs(d) < tolerance) {
        const double lbc = (c - b).squaredNorm();
        if (lb > lc && lb > lbc)
            return (a + b) / 2;
        if (lc > lb && lc > lbc)
            return (a + c) / 2;
        return (b + c) / 2;
    }
    // For (0, 0), (2, 0) and (0, 2), d is 4, f is (8, -8) and the centre (1, 1).
    const Vec2d f = lc * u - lb * v;
    return a + Vec2d(-f.y(), f.x()) / (2 * d);
}

} // namespace Plyvex

/*
 * Grows the circle point by point, so that after each outer step it covers the points seen so far.
 * A point found outside must lie on the boundary of the new circle, which is therefore rebuilt
 * with that point fixed. The inner loops fix a second and a third boundary point in the same way.
 */
#include "engine/geometry/SmallestEnclosingCircle.hpp"

#include "engine/geometry/Circumcentre.hpp"

namespace Plyvex {

EnclosingCircle smallest_enclosing_circle(const Points& points, double tolerance) {
    EnclosingCircle circle;
    if (points.empty())
        return circle;
    const auto at = [&](size_t i) { return Vec2d(double(points[i].x), double(points[i].y)); };
    const auto contains = [&](size_t i) {
        return circle.radius_squared > (at(i) - circle.centre).squaredNorm();
    };
    // Points (0, 0) and (4, 0) with tolerance 1 give centre (2, 0) and squared radius 9.
    const auto around = [&](const Vec2d& centre, const Vec2d& on) {
        circle.centre = centre;
        const double radius = (on - centre).norm() + tolerance;
        circle.radius_squared = radius * radius;
    };
    if (points.size() == 1) {
        circle.centre = at(0);
        circle.radius_squared = tolerance * tolerance;
        return circle;
    }
    around((at(0) + at(1)) / 2, at(0));
    for (size_t i = 2; i < points.size(); ++i) {
        if (contains(i))
            continue;
        around((at(0) + at(i)) / 2, at(0));
        for (size_t j = 1; j < i; ++j) {
            if (contains(j))
                continue;
            around((at(i) + at(j)) / 2, at(i));
            for (size_t k = 0; k < j; ++k)
                if (!contains(k))
                    around(circumcentre_of_three(at(i), at(j), at(k), tolerance), at(i));
        }
    }
    return circle;
}

} // namespace Plyvex

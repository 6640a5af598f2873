#include "engine/geometry/LineD.hpp"

namespace Plyvex {

double segmentd_foot_point_sq_distance(const LineD& line, const Vec2d& p, Vec2d& foot) {
    const Vec2d d = line.b - line.a;
    const double length2 = d.squaredNorm();
    const double t = length2 == 0 ? 0 : (p - line.a).dot(d) / length2;
    if (t <= 0)
        foot = line.a;
    else if (t >= 1)
        foot = line.b;
    else
        foot = line.a + t * d;
    return (p - foot).squaredNorm();
}

} // namespace Plyvex

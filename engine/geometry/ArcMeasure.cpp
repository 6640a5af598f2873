/*
 * Measures circular moves from their end points, centre and direction; the length is the swept
 * angle times the radius at the start point.
 */
#include "engine/geometry/ArcMeasure.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

float arc_angle_2f(const Vec2f& start, const Vec2f& end, const Vec2f& center, bool ccw) {
    constexpr float full_turn = 2.f * std::numbers::pi_v<float>;
    const Vec2f r1 = center - start;
    const Vec2f r2 = center - end;
    if ((r1 - r2).norm() < 1e-6f)
        return full_turn;
    // Both vectors point towards the centre, which leaves the signed angle between them unchanged.
    // From (1, 0) to (0, 1) about the origin it is pi/2: counter-clockwise returns that, clockwise
    // 3*pi/2.
    const double cross = double(r1.x()) * double(r2.y()) - double(r1.y()) * double(r2.x());
    const float dot = r1.dot(r2);
    const float a = float(std::atan2(cross, double(dot)));
    if (ccw)
        return a < 0 ? a + full_turn : a;
    return a < 0 ? -a : full_turn - a;
}

float arc_length_2f(const Vec2f& start, const Vec2f& end, const Vec2f& center, bool ccw) {
    return (center - start).norm() * arc_angle_2f(start, end, center, ccw);
}

Vec3f arc_tangent_2f(const Vec2f& point, const Vec2f& center, bool ccw) {
    const Vec2f r = point - center;
    const float len = r.norm();
    if (len == 0.f)
        return Vec3f::Zero();
    // The radius turned by a quarter turn in the direction of travel.
    if (ccw)
        return {-r.y() / len, r.x() / len, 0.f};
    return {r.y() / len, -r.x() / len, 0.f};
}

float vec2f_distance(const Vec2f& a, const Vec2f& b) {
    return (b - a).norm();
}

} // namespace Plyvex

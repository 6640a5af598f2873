/*
 * Keeps a fitted arc's derived values in step with its end points. The clipping calls test a point
 * against the current sweep, move one end onto the circle and then recompute angles and length
 * through update_angles. Those calls and the reversal refuse a record whose is_arc is not set.
 */
#include "engine/geometry/FittedArc.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace Plyvex {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;

// Point on the circle in the direction of p.
Point on_circle(const Point& p, const Point& c, double radius) {
    // The point must differ from the centre, as it gives the direction; both callers check that.
    // For radius 1000, an offset of (3, 4) gives (600, 800) from the centre.
    Vec2d u = (p - c).to_vec2d();
    u.normalize();
    return c + Point(round_toward_zero(u.x() * radius), round_toward_zero(u.y() * radius));
}

} // namespace

double polar_angle(const Point& p, const Point& c) {
    // atan2 answers between -pi and pi, so the lower half is moved up a full turn: -pi/2 becomes
    // 3*pi/2.
    const double a = std::atan2(double(p.y) - double(c.y), double(p.x) - double(c.x));
    return a < 0 ? a + two_pi : a;
}

void FittedArc::update_angles() {
    polar_start_theta = polar_angle(start_point, center);
    polar_end_theta = polar_angle(end_point, center);
    // The difference gets the wrong sign when the arc passes angle zero. Counter-clockwise from
    // 350 to 10 degrees it is -340, and a full turn makes it 20.
    angle_radians = polar_end_theta - polar_start_theta;
    if (angle_radians < 0 && direction == ArcDirection::CounterClockwise)
        angle_radians += two_pi;
    else if (angle_radians > 0 && direction == ArcDirection::Clockwise)
        angle_radians -= two_pi;
    is_arc = true;
    length = std::abs(angle_radians) * radius;
}

bool FittedArc::contains_angle_of(const Point& p) const {
    // The offset from the start is wrapped as the sweep is, so the two compare directly.
    double a = polar_angle(p, center) - polar_start_theta;
    if (direction == ArcDirection::CounterClockwise) {
        if (a < 0)
            a += two_pi;
        return 0 < a && a < angle_radians;
    }
    if (a > 0)
        a -= two_pi;
    return angle_radians < a && a < 0;
}

bool FittedArc::clip_end_to(const Point& p) {
    if (!is_arc || p == center || !contains_angle_of(p))
        return false;
    end_point = on_circle(p, center, radius);
    update_angles();
    return true;
}

bool FittedArc::clip_start_to(const Point& p) {
    if (!is_arc || p == center || !contains_angle_of(p))
        return false;
    start_point = on_circle(p, center, radius);
    update_angles();
    return true;
}

bool FittedArc::reverse() {
    if (!is_arc)
        return false;
    std::swap(start_point, end_point);
    direction = direction == ArcDirection::CounterClockwise ? ArcDirection::Clockwise
                                                            : ArcDirection::CounterClockwise;
    // Swapping the ends only flips the sign of the sweep; the length stays valid, so nothing is
    // recomputed.
    angle_radians = -angle_radians;
    std::swap(polar_start_theta, polar_end_theta);
    return true;
}

} // namespace Plyvex

/*
 * Answers geometric questions about grid segments in double precision and truncates any resulting
 * point back to the 32-bit grid. The two angle queries fold the same atan2 result differently, and
 * is_parallel_to_angle builds on the undirected one. Both intersection queries solve the same
 * parametric equation but accept different ranges of the parameter. Only lengthen_both_ends and
 * crop_to_box change the segment.
 */
#include "engine/geometry/Line.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/BoundingBox2d.hpp"
#include "engine/geometry/ParallelAngle.hpp"
#include "engine/geometry/SegmentBoxClip.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

namespace Plyvex {

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.a << "-" << l.b;
}

double Line::direction_angle() const {
    double angle = std::atan2(double(b.y) - double(a.y), double(b.x) - double(a.x));
    // atan2 gives pi for a segment pointing along -x, which is the same undirected line as 0.
    // Other downward directions are folded by half a turn: (0,0) to (-1,-1) gives -3pi/4 and
    // returns pi/4.
    if (std::abs(angle - std::numbers::pi) < geometry_epsilon)
        return 0;
    if (angle < 0)
        angle += std::numbers::pi;
    return angle;
}

double Line::orientation_angle() const {
    double angle = std::atan2(double(b.y) - double(a.y), double(b.x) - double(a.x));
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    return angle;
}

bool Line::is_parallel_to_angle(double angle) const {
    // With eps 0, only the 1e-4 tolerance built into is_parallel_angle remains.
    return is_parallel_angle(direction_angle(), angle, 0);
}

void Line::lengthen_both_ends(double distance) {
    Vec2d v = (b - a).to_vec2d();
    const double len2 = v.squaredNorm();
    // A degenerate line keeps its zero vector, so the offset is zero and neither end moves.
    if (len2 > 0)
        v /= std::sqrt(len2);
    // For (0,0)-(3,4) and distance 2 the exact offset (1.2, 1.6) truncates to (1,1), giving
    // (-1,-1)-(4,5).
    const Point offset{round_toward_zero(v.x() * distance), round_toward_zero(v.y() * distance)};
    b += offset;
    a -= offset;
}

bool Line::segment_intersection_point(const Line& other, Point& out) const {
    const Vec2d d1 = (b - a).to_vec2d();
    const Vec2d d2 = (other.b - other.a).to_vec2d();
    // Solves a + s*d1 = other.a + t*d2. For (0,0)-(10,0) against (4,-2)-(4,6), den is 80, s is 0.4
    // and t is 0.25, so the crossing is (4,0).
    const double den = d1.x() * d2.y() - d1.y() * d2.x();
    if (std::abs(den) < geometry_epsilon)
        return false;
    const Vec2d w = a.to_vec2d() - other.a.to_vec2d();
    const double s = (d2.x() * w.y() - d2.y() * w.x()) / den;
    if (s < 0 || s > 1)
        return false;
    const double t = (d1.x() * w.y() - d1.y() * w.x()) / den;
    if (t < 0 || t > 1)
        return false;
    out = {round_toward_zero(a.x + s * d1.x()), round_toward_zero(a.y + s * d1.y())};
    return true;
}

bool Line::infinite_intersection_point(const Line& other, Point& out) const {
    const Vec2d d1 = (b - a).to_vec2d();
    const Vec2d d2 = (other.b - other.a).to_vec2d();
    const double den = d1.x() * d2.y() - d1.y() * d2.x();
    if (std::abs(den) < geometry_epsilon)
        return false;
    const double cx = double(other.a.x) - double(a.x);
    const double cy = double(other.a.y) - double(a.y);
    // Same s as in segment_intersection_point, with the offset vector and cross product both
    // reversed. It may lie outside 0..1 because the lines are unbounded.
    const double s = (cx * d2.y() - cy * d2.x()) / den;
    const Vec2d q = a.to_vec2d() + s * d1;
    constexpr double hi = std::numeric_limits<int32_t>::max();
    constexpr double lo = std::numeric_limits<int32_t>::min();
    // Nearly parallel lines can meet far away, so the range is checked before narrowing to 32
    // bits.
    if (q.x() > hi || q.x() < lo || q.y() > hi || q.y() < lo)
        return false;
    out = {round_toward_zero(q.x()), round_toward_zero(q.y())};
    return true;
}

bool Line::crop_to_box(const BoundingBox& box) {
    const BoundingBox2d dbox(box.min.to_vec2d(), box.max.to_vec2d());
    const Vec2d p = a.to_vec2d();
    const Vec2d d = b.to_vec2d() - p;
    double t0 = 0;
    double t1 = 0;
    if (!clip_segment_to_box(p, d, dbox, t0, t1))
        return false;
    // Both new ends derive from the saved p and d, so overwriting a cannot disturb b.
    const Vec2d na = p + t0 * d;
    const Vec2d nb = p + t1 * d;
    a = {round_toward_zero(na.x()), round_toward_zero(na.y())};
    b = {round_toward_zero(nb.x()), round_toward_zero(nb.y())};
    return true;
}

} // namespace Plyvex

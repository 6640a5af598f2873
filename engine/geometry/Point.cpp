/*
 * Rotates grid points, measures angles and distances, and finds nearest points. Coordinates are
 * widened to double before they are subtracted, so differences cannot wrap at 32 bits, and new
 * coordinates are rounded back at the end. nearest_of relies on nearest_point_index, and
 * point_rotated_by_angle applies point_rotate_cos_sin to a copy.
 */
#include "engine/geometry/Point.hpp"

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <cmath>
#include <numbers>
#include <ostream>

namespace Plyvex {

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << '(' << p.x << ", " << p.y << ')';
}

double distance(const Point& a, const Point& b) {
    return std::sqrt(squared_distance(a, b));
}

void point_rotate_cos_sin(Point& p, double c, double s) {
    // Both old coordinates are saved because the new y still needs the old x. With c = 0 and s =
    // 1, (10,0) becomes (0,10).
    const double x = p.x;
    const double y = p.y;
    p.x = round_half_away(x * c - y * s);
    p.y = round_half_away(y * c + x * s);
}

Point point_rotated_by_angle(const Point& p, double angle) {
    Point r = p;
    point_rotate_cos_sin(r, std::cos(angle), std::sin(angle));
    return r;
}

void Point::rotate_about_center(double angle, const Point& center) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = double(x) - double(center.x);
    const double dy = double(y) - double(center.y);
    // Halves go up here but away from zero in point_rotate_cos_sin, so the two are not
    // interchangeable: -2.5 gives -2 here and -3 there.
    x = round_half_up(dx * c + double(center.x) - dy * s);
    y = round_half_up(dx * s + double(center.y) + dy * c);
}

double Point::angle_between_ccw(const Point& p1, const Point& p2) const {
    // x difference first: the angle is measured from the y axis, which makes
    // the difference come out counter-clockwise from p1 to p2.
    double a = std::atan2(double(p1.x) - double(x), double(p1.y) - double(y)) -
               std::atan2(double(p2.x) - double(x), double(p2.y) - double(y));
    // Seen from (0,0), p1 (1,0) and p2 (0,1) give pi/2; swapped, they give -pi/2, which becomes
    // 3pi/2. Including 0 in the test turns equal directions into a full turn.
    if (a <= 0)
        a += 2 * std::numbers::pi;
    return a;
}

int32_t nearest_point_index(const Point& p, const Points& points) {
    int32_t best_index = -1;
    double best = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = double(p.x) - double(points[i].x);
        const double dx2 = dx * dx;
        // The x distance alone can rule a point out. The strict test lets ties through: from
        // (0,0), (3,4) and then (5,0) both give 25, and the later one wins.
        if (best_index != -1 && dx2 > best)
            continue;
        const double dy = double(p.y) - double(points[i].y);
        const double d2 = dx2 + dy * dy;
        if (best_index != -1 && d2 > best)
            continue;
        best_index = int32_t(i);
        best = d2;
        // Stopping here means that among several exact hits the first is returned, unlike other
        // ties.
        if (d2 < geometry_epsilon)
            break;
    }
    return best_index;
}

bool Point::nearest_of(const Points& points, Point& out) const {
    const int32_t i = nearest_point_index(*this, points);
    if (i < 0)
        return false;
    out = points[size_t(i)];
    return true;
}

Point Point::foot_on_line(const Line& line) const {
    const Point& a = line.a;
    const Point& b = line.b;
    // A zero-length segment would make the divisor below zero.
    if (a == b)
        return a;
    const double bax = double(b.x) - double(a.x);
    const double bay = double(b.y) - double(a.y);
    // t runs backwards, from 0 at b to 1 at a. For (0,0)-(10,0) and the point (3,4), t is 0.7 and
    // the foot is (3,0).
    const double t = ((double(b.x) - double(x)) * bax + (double(b.y) - double(y)) * bay) /
                     (bax * bax + bay * bay);
    if (t >= 0 && t <= 1)
        return {round_toward_zero(t * a.x + (1 - t) * b.x),
                round_toward_zero(t * a.y + (1 - t) * b.y)};
    // The projection falls beyond an end, so the nearer end is the answer.
    return squared_distance(b, *this) <= squared_distance(a, *this) ? b : a;
}

} // namespace Plyvex

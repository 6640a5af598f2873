#include "engine/geometry/SegmentDistance.hpp"

#include <cmath>

namespace Plyvex {

double line_foot_point_sq_distance(const Line& line, const Point& p, Point& foot) {
    const Point v = line.b - line.a;
    const Point w = p - line.a;
    const double vx = v.x, vy = v.y, wx = w.x, wy = w.y;
    const double len2 = vx * vx + vy * vy;
    if (len2 == 0) {
        foot = line.a;
        return wx * wx + wy * wy;
    }
    const double t = (wx * vx + wy * vy) / len2;
    if (t <= 0) {
        foot = line.a;
        return wx * wx + wy * wy;
    }
    if (t >= 1) {
        foot = line.b;
        return squared_distance(p, line.b);
    }
    foot = Point(int32_t(double(line.a.x) + t * vx), int32_t(double(line.a.y) + t * vy));
    const double dx = t * vx - wx, dy = t * vy - wy;
    return dx * dx + dy * dy;
}

double point_segment_sq_distance(const Point& p, const Point& a, const Point& b) {
    Point foot;
    return line_foot_point_sq_distance(Line(a, b), p, foot);
}

double Line::distance_to(const Point& p) const {
    return std::sqrt(point_segment_sq_distance(p, a, b));
}

} // namespace Plyvex

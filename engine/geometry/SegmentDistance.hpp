#pragma once

#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"

namespace Plyvex {

// Squared distance from p to the segment; foot receives the nearest point of
// the segment (truncated toward zero inside the segment, an end otherwise).
// The distance is computed from the exact parameter, not from the foot.
// Inline, as the next one: simplification measures every point against
// every span it tries, millions of times a slice, and a caller that drops
// the foot then skips computing it.
inline double line_foot_point_sq_distance(const Line& line, const Point& p, Point& foot) {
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

// The same squared distance without the foot.
inline double point_segment_sq_distance(const Point& p, const Point& a, const Point& b) {
    Point foot;
    return line_foot_point_sq_distance(Line(a, b), p, foot);
}

} // namespace Plyvex

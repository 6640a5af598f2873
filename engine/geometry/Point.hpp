#pragma once

#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Vec.hpp"

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace Plyvex {

class Line;
class MultiPoint;

// A point on the engine's grid: one unit is 1e-6 mm. Sums and differences
// are 32-bit; lengths and angles are computed in double from the difference.
struct Point {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(int32_t px, int32_t py) : x(px), y(py) {}

    friend constexpr bool operator==(const Point&, const Point&) = default;
    // Lexicographic: x first, then y.
    friend constexpr auto operator<=>(const Point&, const Point&) = default;

    Point& operator+=(const Point& v) {
        x = wrapping_add(x, v.x);
        y = wrapping_add(y, v.y);
        return *this;
    }
    Point& operator-=(const Point& v) {
        x = wrapping_sub(x, v.x);
        y = wrapping_sub(y, v.y);
        return *this;
    }
    friend Point operator+(Point a, const Point& b) { return a += b; }
    friend Point operator-(Point a, const Point& b) { return a -= b; }

    Vec2d to_vec2d() const { return {double(x), double(y)}; }

    // Rotation about a centre, each coordinate rounded half up.
    void rotate_about_center(double angle, const Point& center);
    // Counter-clockwise angle in (0, 2*pi] turning the direction from this
    // point toward p1 into the direction toward p2; equal directions give 2*pi.
    double angle_between_ccw(const Point& p1, const Point& p2) const;
    // Nearest point of the list; false (out unwritten) for an empty list.
    bool nearest_of(const std::vector<Point>& points, Point& out) const;
    // Nearest point of the segment, truncated.
    Point foot_on_line(const Line& line) const;
    // Nearest point of the chain's segments; the chain must not be empty.
    Point foot_on_chain(const MultiPoint& chain) const;
};

using Points = std::vector<Point>;

std::ostream& operator<<(std::ostream& os, const Point& p);

// Squared length of b - a in double.
inline double squared_distance(const Point& a, const Point& b) {
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    return dx * dx + dy * dy;
}
double distance(const Point& a, const Point& b);

// x' = x c - y s, y' = y c + x s, rounded half away from zero.
void point_rotate_cos_sin(Point& p, double c, double s);
Point point_rotated_by_angle(const Point& p, double angle);

// Index of the point nearest to p, -1 for an empty list; ties go to the later
// point and an exact hit ends the search.
int32_t nearest_point_index(const Point& p, const Points& points);

inline bool nearly_equal(double a, double b, double tolerance) {
    return (a > b ? a - b : b - a) < tolerance;
}

} // namespace Plyvex

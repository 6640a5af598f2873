/*
 * Measures, tests and edits closed outlines of integer points, whose last vertex joins the first
 * without being stored twice. Loops start from the last vertex or wrap the index so that the
 * closing edge takes part. Orientation and containment go to the clipping library; reduction
 * closes the chain with a copy of the first point, runs Douglas-Peucker and takes the copy off
 * again. Editing methods change the point list in place, while simplify returns new polygons.
 */
#include "engine/geometry/Polygon.hpp"

#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/Rounding.hpp"
#include "engine/geometry/Tolerances.hpp"
#include "engine/geometry/clipper/Clipper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace Plyvex {

Polygon Polygon::circle_approximation(double r, double d) {
    // A chord spanning twice this angle leaves the arc by r * (1 - cos(step0)) = d at its middle.
    // With r = 100 and d = 1, step0 is about 0.1415 and the quotient about 22.2, so rounding up
    // gives 23 vertices.
    const double step0 = std::acos(1 - d / r);
    const double count = std::ceil(2 * std::numbers::pi / (2 * step0));
    // Outside r > 0, 0 < d <= 2r the count is not a finite vertex count.
    if (!(count >= 0 && count < 1e9))
        throw std::length_error("Polygon::circle_approximation: no finite vertex count");
    // The cast must follow the check: converting a NaN, infinite or oversized double to an integer
    // is undefined.
    const auto n = uint64_t(count);
    Polygon circle;
    circle.points.reserve(n);
    const double step = 2 * std::numbers::pi / double(n);
    for (uint64_t i = 0; i < n; ++i)
        circle.points.emplace_back(round_toward_zero(std::cos(double(i) * step) * r),
                                   round_toward_zero(std::sin(double(i) * step) * r));
    return circle;
}

Lines Polygon::to_lines() const {
    Lines lines;
    if (points.size() < 3)
        return lines;
    lines.reserve(points.size());
    for (size_t i = 1; i < points.size(); ++i)
        lines.emplace_back(points[i - 1], points[i]);
    lines.emplace_back(points.back(), points.front());
    return lines;
}

double Polygon::signed_area() const {
    const size_t n = points.size();
    if (n < 3)
        return 0;
    double sum = 0;
    const Point* q = &points.back();
    for (const Point& p : points) {
        // The closing edge is the first term. For (0,0), (4,0), (4,3) the terms are 0, 0 and 12,
        // so the area is 6.
        sum += double(q->x) * double(p.y) - double(p.x) * double(q->y);
        q = &p;
    }
    return sum * 0.5;
}

// Weights the end sum of each edge by its cross product; the total s is twice the signed area, and
// its sign cancels in the division. For (0,0), (4,0), (4,3), s = 12, sx = 96 and sy = 36, giving
// 96 / 36 rounded to 3, and 1.
Point Polygon::center_of_mass() const {
    double sx = 0, sy = 0, s = 0;
    if (!points.empty()) {
        const Point* q = &points.back();
        for (const Point& p : points) {
            const double c = double(q->x) * double(p.y) - double(q->y) * double(p.x);
            sx += (double(q->x) + double(p.x)) * c;
            sy += (double(q->y) + double(p.y)) * c;
            s += c;
            q = &p;
        }
    }
    // Collinear points, for example, would divide by zero below, so the vertices are averaged
    // instead.
    if (s == 0) {
        if (points.empty())
            return {};
        double mx = 0, my = 0;
        for (const Point& p : points) {
            mx += p.x;
            my += p.y;
        }
        return {round_half_away(mx / double(points.size())),
                round_half_away(my / double(points.size()))};
    }
    return {round_half_away(sx / (3 * s)), round_half_away(sy / (3 * s))};
}

double Polygon::perimeter() const {
    if (points.size() < 2)
        return 0;
    double length = distance(points.back(), points.front());
    for (size_t i = 1; i < points.size(); ++i)
        length += distance(points[i - 1], points[i]);
    return length;
}

bool path_is_counter_clockwise(const Points& points) {
    // Zero area counts as counter-clockwise, so orient_counter_clockwise leaves such points alone
    // and orient_clockwise reverses them.
    return ClipperLib::path_signed_area(points) >= 0;
}

bool Polygon::has_counter_clockwise_orientation() const {
    return path_is_counter_clockwise(points);
}

bool Polygon::contains_point(const Point& p, bool border_result) const {
    const int r = ClipperLib::point_in_path(p, points);
    return r < 0 ? border_result : r == 1;
}

namespace {

// Vertices turning clockwise (sign -1) or counter-clockwise (+1), visited
// from the last vertex on.
Points turning_vertices(const Points& points, double angle, int sign) {
    Points out;
    const size_t n = points.size();
    if (n < 2)
        return out;
    const bool check_angle = angle > geometry_epsilon;
    const double cos_angle = std::cos(angle);
    auto unit = [](const Point& v) {
        const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y);
        return len == 0 ? Vec2d(0, 0) : Vec2d(v.x / len, v.y / len);
    };
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (k + n - 1) % n;
        const Point& v = points[i];
        const Point in = v - points[(i + n - 1) % n];
        const Point out_dir = points[(i + 1) % n] - v;
        // Positive for a left turn, negative for a right one; zero, straight on or straight back,
        // is skipped for both signs.
        const int64_t cross = int64_t(in.x) * out_dir.y - int64_t(in.y) * out_dir.x;
        if (sign > 0 ? cross <= 0 : cross >= 0)
            continue;
        // The cosine falls as the turn grows. With an angle of pi / 4 the limit is about 0.707: a
        // right-angle turn gives 0 and is returned, a 30 degree turn gives 0.866 and is skipped.
        if (check_angle && !(cos_angle > unit(in).dot(unit(out_dir))))
            continue;
        out.push_back(v);
    }
    return out;
}

} // namespace

Points Polygon::reflex_vertices(double angle) const {
    return turning_vertices(points, angle, -1);
}

Points Polygon::convex_vertices(double angle) const {
    return turning_vertices(points, angle, 1);
}

Point Polygon::closest_point(const Point& q) const {
    Point best_point = q;
    double best = std::numeric_limits<double>::max();
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % n];
        for (const Point* end : {&a, &b}) {
            const double d = distance(q, *end);
            if (d < best) {
                best = d;
                best_point = *end;
            }
        }
        const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
        const double len2 = abx * abx + aby * aby;
        // An edge between equal points has no length to divide by; its ends were already tried
        // above.
        if (len2 > 0) {
            const double t = ((double(q.x) - a.x) * abx + (double(q.y) - a.y) * aby) / len2;
            if (t > 0 && t < 1) {
                // The foot is rounded to the grid before it is measured, so the distance compared
                // belongs to the point returned.
                const Point foot(int32_t(std::floor(t * abx + a.x + 0.5)),
                                 int32_t(std::floor(t * aby + a.y + 0.5)));
                const double d = distance(q, foot);
                if (d < best) {
                    best = d;
                    best_point = foot;
                }
            }
        }
    }
    return best_point;
}

bool Polygon::is_on_boundary(const Point& p, double d) const {
    // The comparison is strict: a point exactly d away is not on the boundary, and d = 0 accepts
    // none.
    return d * d > squared_distance(closest_point(p), p);
}

bool Polygon::intersection_with_line(const Line& line, Point& out) const {
    const size_t n = points.size();
    if (n < 2)
        return false;
    if (Line(points.front(), points.back()).segment_intersection_point(line, out))
        return true;
    for (size_t i = 1; i < n; ++i)
        if (Line(points[i - 1], points[i]).segment_intersection_point(line, out))
            return true;
    return false;
}

bool Polygon::orient_counter_clockwise() {
    if (has_counter_clockwise_orientation())
        return false;
    std::reverse(points.begin(), points.end());
    return true;
}

bool Polygon::orient_clockwise() {
    if (has_clockwise_orientation())
        return false;
    std::reverse(points.begin(), points.end());
    return true;
}

namespace {

// Douglas-Peucker of the closed outline: the first point closes the chain.
Points reduced_closed(const Points& points, double tolerance) {
    if (points.empty())
        return {};
    Points closed;
    closed.reserve(points.size() + 1);
    closed = points;
    closed.push_back(points.front());
    Points reduced = reduce_points_douglas_peucker(closed, tolerance);
    // Douglas-Peucker keeps both ends of a chain, so the first vertex survives and its copy at the
    // end can go.
    reduced.pop_back();
    return reduced;
}

} // namespace

void Polygon::reduce_points(double tolerance) {
    points = reduced_closed(points, tolerance);
}

Polygons Polygon::simplify(double tolerance) const {
    return simplify_polygons({Polygon(reduced_closed(points, tolerance))}, false);
}

namespace {

bool is_backtracking_vertex(const Point& u, const Point& v, const Point& w) {
    const Point in = v - u;
    const Point out = w - v;
    const int64_t dot = int64_t(in.x) * out.x + int64_t(in.y) * out.y;
    if (dot > 0)
        return false;
    const double in2 = double(in.x) * in.x + double(in.y) * in.y;
    const double out2 = double(out.x) * out.x + double(out.y) * out.y;
    // A right-angle turn also gives zero, so only an edge without length, from a repeated point,
    // counts here.
    if (dot == 0)
        return in2 == 0 || out2 == 0;
    // Cross product over the longer edge's length is how far the shorter edge strays sideways.
    // Going (0,0), (10,0) and back to (4,0) gives 0, a spike; going back to (4,1) gives 100 / 100
    // = 1, and the vertex stays.
    const double cross = double(out.y) * in.x - double(out.x) * in.y;
    return cross * cross / std::max(in2, out2) < 1e-8;
}

} // namespace

bool Polygon::drop_backtracking_vertices() {
    bool removed = false;
    const size_t n = points.size();
    if (n >= 3) {
        // Compacts in place, testing each vertex against the last one kept rather than its old
        // neighbour. The first and last vertices are left to the loops below.
        size_t kept = 1;
        for (size_t j = 1; j + 1 < n; ++j) {
            if (is_backtracking_vertex(points[kept - 1], points[j], points[j + 1])) {
                removed = true;
                continue;
            }
            points[kept++] = points[j];
        }
        if (removed) {
            points[kept++] = points[n - 1];
            points.resize(kept);
        }
    }
    // Removing an end vertex exposes another, so the test repeats until it fails or two points
    // remain.
    while (points.size() >= 3 &&
           is_backtracking_vertex(points[points.size() - 2], points.back(), points.front())) {
        points.pop_back();
        removed = true;
    }
    while (points.size() >= 3 && is_backtracking_vertex(points.back(), points[0], points[1])) {
        points.erase(points.begin());
        removed = true;
    }
    return removed;
}

// Needs 0 <= index < size. Cutting A, B, C at index 1 gives B, C, A, B.
Polyline Polygon::open_at(int32_t index) const {
    Polyline line;
    line.points.reserve(points.size() + 1);
    line.points.insert(line.points.end(), points.begin() + index, points.end());
    line.points.insert(line.points.end(), points.begin(), points.begin() + index + 1);
    return line;
}

BoundingBox extents_of_polygon_rotated(const Polygon& polygon, double angle) {
    return extents_rotated(polygon.points, angle);
}

Polygon BoundingBox::to_polygon() const {
    return Polygon{min, Point(max.x, min.y), max, Point(min.x, max.y)};
}

} // namespace Plyvex

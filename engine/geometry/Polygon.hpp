#pragma once

#include "engine/geometry/MultiPoint.hpp"
#include "engine/geometry/Polyline.hpp"

#include <initializer_list>
#include <vector>

namespace Plyvex {

class Polygon;
using Polygons = std::vector<Polygon>;

// A closed outline: the segment from the last point back to the first
// belongs to it, and the first point is not repeated. Outlines run
// counter-clockwise, holes clockwise; nothing here enforces it.
class Polygon : public MultiPoint {
public:
    Polygon() = default;
    explicit Polygon(const Points& pts) : MultiPoint(pts) {}
    explicit Polygon(Points&& pts) : MultiPoint(std::move(pts)) {}
    Polygon(std::initializer_list<Point> pts) : MultiPoint(Points(pts)) {}
    Polygon(const Polygon&) = default;
    Polygon(Polygon&&) = default;
    Polygon& operator=(const Polygon&) = default;
    Polygon& operator=(Polygon&&) = default;
    ~Polygon() = default;

    friend bool operator==(const Polygon& a, const Polygon& b) { return a.points == b.points; }

    // Regular polygon about the origin whose chords stay within deviation d
    // of the circle of radius r; starts at (trunc(r), 0), counter-clockwise.
    // Throws std::length_error unless r > 0 and 0 < d <= 2r.
    static Polygon circle_approximation(double r, double d);

    const Point& final_point() const override { return points.front(); }
    // Empty below three points.
    Lines to_lines() const override;

    // Shoelace area, positive counter-clockwise; 0 below three points.
    double signed_area() const;
    // Area centroid; the mean of the points when the area is zero.
    Point center_of_mass() const;
    double perimeter() const;
    bool has_counter_clockwise_orientation() const;
    bool has_clockwise_orientation() const { return !has_counter_clockwise_orientation(); }
    // border_result is the answer for points on the outline.
    bool contains_point(const Point& p, bool border_result) const;
    // Vertices turning clockwise (counter-clockwise) by more than the angle;
    // an angle of at most 1e-4 only asks for the turn direction.
    Points reflex_vertices(double angle) const;
    Points convex_vertices(double angle) const;
    // Nearest point of the outline; p itself for an empty polygon.
    Point closest_point(const Point& p) const;
    bool is_on_boundary(const Point& p, double distance) const;
    // First crossing with the segment, the closing segment tested first.
    bool intersection_with_line(const Line& line, Point& out) const;

    // True when the points were reversed.
    bool orient_counter_clockwise();
    bool orient_clockwise();
    // Douglas-Peucker reduction of the closed outline, in place.
    void reduce_points(double tolerance);
    // Reduction, then a strictly simple union.
    Polygons simplify(double tolerance) const;
    // Removes vertices where the outline doubles back; true when any went.
    bool drop_backtracking_vertices();
    // The outline cut open at the vertex, which is both ends.
    Polyline open_at(int32_t index) const;
};

// The clipping engine's orientation test on a bare point list.
bool path_is_counter_clockwise(const Points& points);

BoundingBox extents_of_polygon_rotated(const Polygon& polygon, double angle);

} // namespace Plyvex

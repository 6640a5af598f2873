#pragma once

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/Line.hpp"
#include "engine/geometry/Point.hpp"

#include <cstdint>
#include <utility>

namespace Plyvex {

// Abstract base of every point chain (open Polyline, closed Polygon). It has
// no virtual destructor: chains are never deleted through a base pointer.
class MultiPoint {
public:
    Points points;

    // Where the chain ends, as a reference into points: a polyline's last
    // point, a polygon's first (its outline closes there).
    virtual const Point& final_point() const = 0;
    // The chain's segments, a polygon's closing segment included.
    virtual Lines to_lines() const = 0;

    void append(const Point& p) { points.push_back(p); }
    void append_points(Points::const_iterator begin, Points::const_iterator end) {
        points.insert(points.end(), begin, end);
    }
    void append_points(const Points& more) { append_points(more.begin(), more.end()); }

    // Sum of the segment lengths, a polygon's closing segment included.
    double total_length() const;
    // Box of the points: defined only for a positive extent on both axes.
    BoundingBox extents() const { return BoundingBox(points); }
    // Removes each point equal to the one kept before it; true when any went.
    bool drop_repeated_points();
    // Rotation about the centre, rounded half away from zero.
    void rotate_about(double angle, const Point& center);
    void rotate_by(double c, double s);
    // Each coordinate truncated after scaling.
    void scale_by(double factor);
    void shift_by(const Point& v);
    // First equal point, -1 when absent.
    int32_t index_of_point(const Point& p) const;
    // Nearest point strictly closer than the distance (first of equal
    // minima), -1 otherwise; distance 0 looks for an equal point.
    int32_t index_of_point_within(const Point& p, double distance) const;

protected:
    MultiPoint() = default;
    explicit MultiPoint(const Points& pts) : points(pts) {}
    explicit MultiPoint(Points&& pts) : points(std::move(pts)) {}
    MultiPoint(const MultiPoint&) = default;
    MultiPoint(MultiPoint&&) = default;
    MultiPoint& operator=(const MultiPoint&) = default;
    MultiPoint& operator=(MultiPoint&&) = default;
    ~MultiPoint() = default;

    // Calls f(a, b) for every segment of to_lines() without building the list.
    // As there, a closed chain of fewer than three points has no segment.
    template <typename F>
    void for_each_segment(F&& f) const {
        const bool closed = !points.empty() && &final_point() != &points.back();
        if (closed && points.size() < 3)
            return;
        for (size_t i = 1; i < points.size(); ++i)
            f(points[i - 1], points[i]);
        if (!points.empty() && &final_point() != &points.back())
            f(points.back(), final_point());
    }
    friend struct Point;
};

inline BoundingBox extents_of_multipoint(const MultiPoint& chain) {
    return chain.extents();
}

// Segment index and foot of the nearest place on the open chain of points;
// (-1, (0, 0)) for fewer than two points.
std::pair<int32_t, Point> nearest_foot_on_points(const Points& points, const Point& p);

// Douglas-Peucker reduction: keeps the ends and every point farther than the
// tolerance from its chord.
Points reduce_points_douglas_peucker(const Points& points, double tolerance);

} // namespace Plyvex

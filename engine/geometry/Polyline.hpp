#pragma once

#include "engine/geometry/FittedArc.hpp"
#include "engine/geometry/MultiPoint.hpp"

#include <initializer_list>
#include <vector>

namespace Plyvex {

class Polyline;
using Polylines = std::vector<Polyline>;

// An open chain of points with its arc-fitting spans. Every edit of the
// points made through this class keeps the spans tiling the points; code that
// moves points by other means must clear `fitting` itself.
class Polyline : public MultiPoint {
public:
    // Empty when the polyline was never fitted.
    FittedSpans fitting;

    Polyline() = default;
    explicit Polyline(const Points& pts) : MultiPoint(pts) {}
    explicit Polyline(Points&& pts) : MultiPoint(std::move(pts)) {}
    Polyline(std::initializer_list<Point> pts) : MultiPoint(Points(pts)) {}
    Polyline(const Polyline&) = default;
    Polyline& operator=(const Polyline&) = default;
    // Takes the spans over and copies the points: moved-from paths keep their
    // points (extrusion paths rely on it).
    Polyline(Polyline&& other) : MultiPoint(other.points), fitting(std::move(other.fitting)) {
        other.fitting.clear();
    }
    Polyline& operator=(Polyline&& other) noexcept {
        if (this == &other)
            return *this;
        points = std::move(other.points);
        fitting = std::move(other.fitting);
        other.points.clear();
        other.fitting.clear();
        return *this;
    }
    ~Polyline() = default;

    friend bool operator==(const Polyline& a, const Polyline& b) {
        return a.points == b.points && a.fitting == b.fitting;
    }

    const Point& final_point() const override { return points.back(); }
    Lines to_lines() const override;

    // Appends unless equal to the last point, then extends the spans.
    void append_point(const Point& p);
    // Puts the point first unless equal to the first point.
    void prepend_point(const Point& p);
    // Brings the last span to the last point after points were appended.
    void extend_fitting_to_end();
    // Joins the other polyline behind this one (a shared joint is kept once).
    void append_polyline(const Polyline& other);
    // As append_polyline; the other is left empty.
    void append_moved(Polyline&& other);
    // Reverses the points and the spans, arcs included.
    void reverse_direction();
    // True when every segment is parallel to the first-to-last direction.
    bool all_segments_parallel() const;
    // Douglas-Peucker reduction; clears the spans.
    void reduce_points(double tolerance);

    // Fits arc spans (tolerance in units) and reduces the points span by span.
    void fit_arcs_and_reduce(double tolerance);

    // Removes that length from the end (start).
    void shorten_end(double distance);
    void shorten_start(double distance);
    // Adds a point beyond the end (start) along the last (first) segment;
    // needs at least two points.
    void lengthen_end(double distance);
    void lengthen_start(double distance);
    // p1 = points 0..index, p2 = points index..last, spans divided; false
    // (outputs untouched) when the index is past the last point.
    bool split_at_index(size_t index, Polyline& p1, Polyline& p2) const;
    // Spans of the part up to (from) the index and the moved joint point;
    // false without spans or for an index past the last point.
    bool spans_before_index(size_t index, Point& joint, FittedSpans& spans) const;
    bool spans_after_index(size_t index, Point& joint, FittedSpans& spans) const;
    // Splits where the polyline passes nearest to the point, which becomes the
    // joint of both parts.
    void split_at_point(const Point& p, Polyline& p1, Polyline& p2) const;
    // Splits at a distance along the polyline; false (outputs untouched) for a
    // negative distance, one beyond the length or an empty polyline.
    bool split_at_length(double distance, Polyline& p1, Polyline& p2) const;
    // Consecutive pieces of the given length, without spans. Throws
    // InvalidArgument for a length that is not positive.
    Polylines split_into_pieces(double piece_length) const;
    // Points at every multiple of the spacing along the polyline. Throws
    // InvalidArgument for a spacing that is not positive.
    Points sample_every(double spacing) const;
};

// Undefined for an empty list; else the first polyline's extents grown by the
// defined boxes of the others.
BoundingBox extents_of_polylines(const Polylines& polylines);

// The segments between consecutive points of each polyline (none closes a polyline).
Lines polylines_to_lines(const Polylines& polylines);

// Removes polylines of fewer than two points; true when any went.
bool polylines_remove_degenerate(Polylines& polylines);

} // namespace Plyvex

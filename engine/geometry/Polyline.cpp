/*
 * Edits open chains of points while keeping their fitting spans in step. Spans hold point indices
 * and meet at shared ends, so an edit that adds or reverses points also extends, shifts or mirrors
 * them. Appending is the basic operation, and prepending reuses it between two reversals.
 * Reduction drops the spans instead, since its result no longer matches their indices.
 */
#include "engine/geometry/Polyline.hpp"

#include <algorithm>

namespace Plyvex {

Lines Polyline::to_lines() const {
    Lines lines;
    if (points.size() < 2)
        return lines;
    lines.reserve(points.size() - 1);
    for (size_t i = 1; i < points.size(); ++i)
        lines.emplace_back(points[i - 1], points[i]);
    return lines;
}

void Polyline::append_point(const Point& p) {
    if (!points.empty() && p == final_point())
        return;
    points.push_back(p);
    extend_fitting_to_end();
}

void Polyline::prepend_point(const Point& p) {
    if (!points.empty() && p == points.front())
        return;
    if (points.size() == 1) {
        fitting.clear();
        points.insert(points.begin(), p);
        return;
    }
    // Reversing turns the front into the end, so append_point adds the point and adjusts the
    // spans; the second reversal restores the direction.
    reverse_direction();
    append_point(p);
    reverse_direction();
}

void Polyline::extend_fitting_to_end() {
    if (fitting.empty())
        return;
    const uint64_t last = points.size() - 1;
    FittedSpan& span = fitting.back();
    // A linear span can simply grow, but an arc describes fixed geometry and gets a linear span
    // behind it. An arc over 0..3 followed by one new point gives a further span 3..4.
    if (!span.is_arc())
        span.end_index = last;
    else if (span.end_index != last)
        fitting.push_back(FittedSpan::linear(span.end_index, last));
}

void Polyline::append_polyline(const Polyline& other) {
    if (other.points.size() < 2)
        return;
    if (points.empty()) {
        *this = other;
        return;
    }
    // Adds the joint only if it differs from the last point, so the other's points can be copied
    // from their second one on.
    append_point(other.points.front());
    if (fitting.empty() && !other.fitting.empty())
        fitting.push_back(FittedSpan::linear(0, points.size() - 1));
    points.insert(points.end(), other.points.begin() + 1, other.points.end());
    if (fitting.empty())
        return;
    const uint64_t last = points.size() - 1;
    if (other.fitting.empty()) {
        const uint64_t from = fitting.back().end_index;
        if (from != last)
            fitting.push_back(FittedSpan::linear(from, last));
        return;
    }
    // The other's index 0 is the joint, where the spans here end. If they end at 4, its span 0..3
    // becomes 4..7.
    const uint64_t shift = fitting.back().end_index;
    for (FittedSpan span : other.fitting) {
        span.start_index += shift;
        span.end_index += shift;
        fitting.push_back(span);
    }
}

void Polyline::append_moved(Polyline&& other) {
    if (points.empty() && other.points.size() >= 2) {
        points = std::move(other.points);
        fitting = std::move(other.fitting);
    } else {
        append_polyline(other);
    }
    // Both branches leave the other empty, even when it had a single point and nothing was
    // appended.
    other.points.clear();
    other.fitting.clear();
}

void Polyline::reverse_direction() {
    if (points.empty()) {
        fitting.clear();
        return;
    }
    std::reverse(points.begin(), points.end());
    const uint64_t last = points.size() - 1;
    for (FittedSpan& span : fitting) {
        const uint64_t start = span.start_index;
        // Indices are mirrored and the ends swap roles: with last = 5, span 1..3 becomes 2..4. The
        // span list is reversed afterwards to stay in ascending order.
        span.start_index = last - span.end_index;
        span.end_index = last - start;
        if (span.is_arc() && span.arc_data.reverse())
            span.path_type = arc_path_type(span.arc_data.direction);
    }
    std::reverse(fitting.begin(), fitting.end());
}

bool Polyline::all_segments_parallel() const {
    if (points.size() < 2)
        return true;
    const double angle = Line(points.front(), final_point()).direction_angle();
    for (size_t i = 1; i < points.size(); ++i)
        if (!Line(points[i - 1], points[i]).is_parallel_to_angle(angle))
            return false;
    return true;
}

void Polyline::reduce_points(double tolerance) {
    points = reduce_points_douglas_peucker(points, tolerance);
    fitting.clear();
}

BoundingBox extents_of_polylines(const Polylines& polylines) {
    if (polylines.empty())
        return {};
    BoundingBox box = polylines.front().extents();
    for (size_t i = 1; i < polylines.size(); ++i)
        box.include_points(polylines[i].points);
    return box;
}

Lines polylines_to_lines(const Polylines& polylines) {
    size_t count = 0;
    // The size is unsigned, so subtracting 1 from an empty polyline would wrap to a huge count.
    for (const Polyline& polyline : polylines)
        count += polyline.points.empty() ? 0 : polyline.points.size() - 1;
    Lines lines;
    lines.reserve(count);
    for (const Polyline& polyline : polylines)
        for (size_t i = 1; i < polyline.points.size(); ++i)
            lines.emplace_back(polyline.points[i - 1], polyline.points[i]);
    return lines;
}

bool polylines_remove_degenerate(Polylines& polylines) {
    const size_t before = polylines.size();
    std::erase_if(polylines, [](const Polyline& p) { return p.points.size() < 2; });
    return polylines.size() != before;
}

} // namespace Plyvex

/*
 * Marks the runs of a polyline that lie on circles and then thins the points without breaking
 * those marks. Control enters through fit_arcs_and_reduce: fit_arc_spans grows a window point by
 * point, and each window goes through a circle search, a direction and sweep test, and a check of
 * its last points. Neighbouring spans share their boundary point, so one span's end index is the
 * next one's start. The reduction relies on this sharing when it joins the thinned runs and shifts
 * the indices.
 */
#include "engine/geometry/ArcFitting.hpp"

#include "engine/geometry/MultiPoint.hpp"
#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/Tolerances.hpp"

#include <cmath>
#include <numbers>

namespace Plyvex {

namespace {

constexpr double full_circle = 2 * std::numbers::pi;
// Cross products of three points not above this (units squared) count as
// collinear: the double just above 1e8.
constexpr double collinearity_bound = 100000000.00000001;
// Feet closer than this (segment parameter) to an end are not interior.
constexpr double interior_foot_margin = 5e-6;
// In radians; a shorter sweep is not accepted as an arc.
constexpr double minimum_sweep = 1e-4;

double deviation(const ArcCircle& circle, const Point& p) {
    return std::abs(distance(p, circle.center) - circle.radius);
}

// Visits the deviations of the interior points, then of the interior feet of
// the segments; stops (false) at the first above the tolerance.
template <typename F>
bool deviations_within(const ArcCircle& circle, const Points& window, double tolerance, F&& f) {
    // The window's two ends are left out because the candidate circles are built through them.
    for (size_t i = 1; i + 1 < window.size(); ++i) {
        const double d = deviation(circle, window[i]);
        if (d > tolerance)
            return false;
        f(d);
    }
    // Along a straight segment the distance to the centre is smallest at the foot of the
    // perpendicular and grows towards both ends. A chord can therefore cut deep inside the circle
    // while its end points lie on it, and only the foot shows that. Where no interior foot exists,
    // the end points already bound the deviation.
    for (size_t j = 0; j + 1 < window.size(); ++j) {
        if (const auto foot = interior_foot_on_segment(window[j], window[j + 1], circle.center)) {
            const double d = deviation(circle, *foot);
            if (d > tolerance)
                return false;
            f(d);
        }
    }
    return true;
}

void push_arc_span(FittedSpans& spans, uint64_t start, uint64_t end, const FittedArc& arc) {
    spans.push_back({start, end, arc_path_type(arc.direction), arc});
}

// Extends a trailing linear span to `end`, or starts a new one at `start`.
void push_linear(FittedSpans& spans, uint64_t start, uint64_t end) {
    if (spans.empty() || spans.back().is_arc())
        spans.push_back(FittedSpan::linear(start, end));
    else
        spans.back().end_index = end;
}

} // namespace

std::optional<ArcCircle> circle_through_three_points(const Point& pa, const Point& pb,
                                                     const Point& pc, double max_radius) {
    const Vec2d a = pa.to_vec2d();
    const Vec2d b = pb.to_vec2d();
    const Vec2d c = pc.to_vec2d();
    // Twice the signed area of the triangle; h below is the same quantity with the opposite sign
    // and serves as the divisor. For a = (0, 0), b = (20000, 0), c = (0, 20000), cross is -4e8 and
    // h is 4e8, which gives the centre (10000, 10000) and a radius of about 14142.
    const double cross = (a.x() - c.x()) * (a.y() - b.y()) - (a.x() - b.x()) * (a.y() - c.y());
    if (std::abs(cross) <= collinearity_bound)
        return std::nullopt;
    const double h =
        (b.y() - c.y()) * a.x() - (b.x() - c.x()) * a.y() + c.y() * b.x() - c.x() * b.y();
    if (std::abs(h) < scaled_geometry_epsilon)
        return std::nullopt;
    const double la = a.squaredNorm();
    const double lb = b.squaredNorm();
    const double lc = c.squaredNorm();
    const Vec2d center(
        (la * (b.y() - c.y()) + lb * (c.y() - a.y()) + lc * (a.y() - b.y())) / (2 * h),
        (la * (c.x() - b.x()) + lb * (a.x() - c.x()) + lc * (b.x() - a.x())) / (2 * h));
    const double radius = (center - a).norm();
    if (radius > max_radius)
        return std::nullopt;
    return ArcCircle{{round_half_away(center.x()), round_half_away(center.y())}, radius};
}

std::optional<Point> interior_foot_on_segment(const Point& a, const Point& b, const Point& center) {
    const Vec2d ab = (b - a).to_vec2d();
    const double len2 = ab.squaredNorm();
    // Two equal points have no direction, and the division below needs a non-zero length.
    if (len2 == 0)
        return std::nullopt;
    const double s = (center - a).to_vec2d().dot(ab) / len2;
    if (s < 0 || std::abs(s) < interior_foot_margin || s > 1 ||
        std::abs(s - 1) < interior_foot_margin)
        return std::nullopt;
    return Point(round_toward_zero(a.x + s * ab.x()), round_toward_zero(a.y + s * ab.y()));
}

bool circle_deviation_exceeds(const ArcCircle& circle, const Points& window, double tolerance) {
    return !deviations_within(circle, window, tolerance, [](double) {});
}

bool circle_deviation_sum(const ArcCircle& circle, const Points& window, double tolerance,
                          double& sum) {
    double total = 0;
    if (!deviations_within(circle, window, tolerance, [&](double d) { total += d * d; }))
        return false;
    // Written only on success, so a rejected circle leaves the caller's value as it was.
    sum = total;
    return true;
}

// Expects at least three points. Every candidate passes through the first and last point; only the
// third point varies. A candidate that meets the tolerance at the halfway point is returned at
// once, without comparing it with the others.
std::optional<ArcCircle> find_fitting_circle(const Points& window, double max_radius,
                                             double tolerance) {
    const size_t count = window.size();
    const Point& first = window.front();
    const Point& last = window.back();
    if (count == 3) {
        auto circle = circle_through_three_points(first, window[1], last, max_radius);
        if (circle && !circle_deviation_exceeds(*circle, window, tolerance))
            return circle;
        return std::nullopt;
    }
    // The third point is halfway between two points near the middle of the window. With 5 points
    // these are window[1] and window[3]; with 4 they are window[1] and window[2].
    const size_t mid = count / 2;
    const Point& m1 = window[mid - 1];
    const Point& m2 = count % 2 == 1 ? window[mid + 1] : window[mid];
    const Point middle(integer_halving(m1.x, m2.x), integer_halving(m1.y, m2.y));
    if (auto circle = circle_through_three_points(first, middle, last, max_radius);
        circle && !circle_deviation_exceeds(*circle, window, tolerance))
        return circle;

    // Fallback: interior points serve as the third point, and the circle with the smallest sum of
    // squared deviations wins. On equal sums the earlier one stays.
    std::optional<ArcCircle> best;
    double best_sum = 0;
    for (size_t i = 1; i + 1 < count; ++i) {
        if (i == mid)
            continue;
        auto circle = circle_through_three_points(first, window[i], last, max_radius);
        double sum = 0;
        if (circle && circle_deviation_sum(*circle, window, tolerance, sum) &&
            (!best || sum < best_sum)) {
            best = circle;
            best_sum = sum;
        }
    }
    return best;
}

std::optional<FittedArc> arc_from_circle(const ArcCircle& circle, const Point& start,
                                         const Point& middle, const Point& end,
                                         double expected_length, double relative_tolerance) {
    const double ts = polar_angle(start, circle.center);
    const double tm = polar_angle(middle, circle.center);
    const double te = polar_angle(end, circle.center);
    ArcDirection direction;
    double sweep;
    // The middle angle decides which way round the arc runs. With ts = 1 and te = 3, tm = 2 gives
    // a counter-clockwise sweep of 2, while tm = 0.5 gives a clockwise sweep of 2*pi - 2, about
    // 4.28. The second branch mirrors this for arcs whose start angle is the larger, so a
    // counter-clockwise arc there passes through the 0 / 2*pi seam. A middle angle equal to either
    // end gives no arc.
    if (ts < te) {
        if (ts < tm && tm < te) {
            direction = ArcDirection::CounterClockwise;
            sweep = te - ts;
        } else if ((0 <= tm && tm < ts) || (te < tm && tm < full_circle)) {
            direction = ArcDirection::Clockwise;
            sweep = full_circle - te + ts;
        } else {
            return std::nullopt;
        }
    } else if (ts > te) {
        if ((ts < tm && tm < full_circle) || (0 < tm && tm < te)) {
            direction = ArcDirection::CounterClockwise;
            sweep = full_circle - ts + te;
        } else if (te < tm && tm < ts) {
            direction = ArcDirection::Clockwise;
            sweep = ts - te;
        } else {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (std::abs(sweep) < minimum_sweep)
        return std::nullopt;
    // The expected length is measured along the points, so a large mismatch means the sweep covers
    // the wrong part of the circle or the points do not follow it.
    double length = circle.radius * sweep;
    if (std::abs(length - expected_length) / expected_length >= relative_tolerance) {
        // Perhaps the other way round the circle.
        sweep = std::abs(sweep - full_circle);
        length = circle.radius * sweep;
        if (std::abs(length - expected_length) / expected_length >= relative_tolerance)
            return std::nullopt;
        direction = direction == ArcDirection::CounterClockwise ? ArcDirection::Clockwise
                                                                : ArcDirection::CounterClockwise;
    }
    FittedArc arc;
    arc.is_arc = true;
    arc.center = circle.center;
    arc.radius = circle.radius;
    arc.start_point = start;
    arc.end_point = end;
    arc.direction = direction;
    arc.length = length;
    // The sign carries the direction: negative is clockwise. The length stays positive.
    arc.angle_radians = direction == ArcDirection::Clockwise ? -sweep : sweep;
    arc.polar_start_theta = ts;
    arc.polar_end_theta = te;
    return arc;
}

// Solves center + k * u = a + s * (b - a) with cross products. As u is a unit vector, k is the
// distance from the centre, and a negative k lies behind it; s in 0..1 keeps the hit on the
// segment, ends included. For centre (0, 0), u = (1, 0), a = (5, -5), b = (5, 5), k is 5 and s is
// 0.5, so they meet.
bool segment_crosses_radial_ray(const Point& center, const Vec2d& u, const Point& a,
                                const Point& b) {
    const Vec2d v = (b - a).to_vec2d();
    const double den = u.x() * v.y() - u.y() * v.x();
    // Nearly parallel lines have no usable intersection and count as not meeting.
    if (std::abs(den) < scaled_geometry_epsilon)
        return false;
    const double cay = double(center.y) - double(a.y);
    const double cax = double(center.x) - double(a.x);
    const double k = (v.x() * cay - v.y() * cax) / den;
    if (k < 0)
        return false;
    const double s = (u.x() * cay - u.y() * cax) / den;
    return s >= 0 && s <= 1;
}

// Needs at least three points, since the loop starts at count - 2 and reads the point before it.
// Earlier points are not looked at again: fit_arc_spans grows a window only after the smaller one
// passed this check with its own arc.
bool arc_follows_points(const FittedArc& arc, const Points& window) {
    const size_t count = window.size();
    const Vec2d c = arc.center.to_vec2d();
    const Vec2d us = (arc.start_point.to_vec2d() - c) / arc.radius;
    const Vec2d ue = (arc.end_point.to_vec2d() - c) / arc.radius;
    const bool ccw = arc.direction == ArcDirection::CounterClockwise;
    const double ts = arc.polar_start_theta;
    const double te = arc.polar_end_theta;
    // The angular range crosses the 0 / 2*pi seam.
    const bool wraps = ccw ? ts > te : ts < te;
    double m = ts;
    bool went_back = false;
    for (size_t i = count - 2; i < count; ++i) {
        const double o = i == count - 1 ? te : polar_angle(window[i], arc.center);
        if (i == count - 2) {
            const bool inside = ccw ? (wraps ? (o > ts || o < te) : (ts < o && o < te))
                                    : (wraps ? (o < ts || o > te) : (te < o && o < ts));
            if (!inside)
                return false;
        }
        // Angles must advance in the arc's direction. One backward jump is allowed, and only for
        // an arc over the seam: counter-clockwise from 6 to 1, a point at 0.5 jumps back from 6,
        // then 1 advances again. The final return also demands that the jump took place exactly
        // when the arc wraps.
        if (!(ccw ? o > m : o < m)) {
            if (o == m || !wraps || went_back)
                return false;
            went_back = true;
        }
        // The first segment begins on the start ray and the last one ends on the end ray, so each
        // is exempt from the ray it touches by construction. Any other contact means the points
        // run past an end of the arc.
        if (i != 1 && segment_crosses_radial_ray(arc.center, us, window[i - 1], window[i]))
            return false;
        if (i != count - 1 && segment_crosses_radial_ray(arc.center, ue, window[i - 1], window[i]))
            return false;
        m = o;
    }
    return went_back == wraps;
}

bool try_fit_arc_to_window(const Points& window, FittedArc& arc, double window_length,
                           double max_radius, double tolerance, double relative_tolerance) {
    const auto circle = find_fitting_circle(window, max_radius, tolerance);
    if (!circle)
        return false;
    const auto fitted = arc_from_circle(*circle, window.front(), window[window.size() / 2],
                                        window.back(), window_length, relative_tolerance);
    if (!fitted || !arc_follows_points(*fitted, window))
        return false;
    // Assigned only after all checks pass; fit_arc_spans depends on a failed call leaving the
    // previous window's arc in place.
    arc = *fitted;
    return true;
}

void fit_arc_spans(const Points& points, FittedSpans& spans, double tolerance) {
    spans.clear();
    const size_t n = points.size();
    if (n == 0)
        return;
    if (n < 3) {
        spans.push_back(FittedSpan::linear(0, n - 1));
        return;
    }
    spans.reserve(n / 2);
    size_t front = 0;
    Points window;
    double window_length = 0;
    FittedArc last_good;
    for (size_t i = 0; i < n; ++i) {
        if (!window.empty())
            window_length += distance(window.back(), points[i]);
        window.push_back(points[i]);
        if (i - front < 2)
            continue;
        if (try_fit_arc_to_window(window, last_good, window_length, arc_fitting_max_radius,
                                  tolerance, arc_fitting_relative_length_tolerance)) {
            // An arc that reaches the last point has no later failure to close it, so it is
            // recorded here. Moving front to the end keeps the code after the loop from adding a
            // linear tail.
            if (i == n - 1) {
                push_arc_span(spans, front, i, last_good);
                front = i;
            }
            continue;
        }
        // The newest point broke the fit. If the window held just three points, its first segment
        // becomes linear; otherwise the previous window's arc is recorded up to i - 1. With 6
        // points where 0..3 fit, 0..4 fail and 3..5 fail, the result is an arc 0..3 and a linear
        // span 3..5.
        if (i - front == 2)
            push_linear(spans, front, front + 1);
        else
            push_arc_span(spans, front, i - 1, last_good);
        front = i - 1;
        // Restarts with the last segment, so the new span begins at the point where the old one
        // ended.
        window = {points[i - 1], points[i]};
        window_length = distance(points[i - 1], points[i]);
    }
    if (front != n - 1)
        push_linear(spans, front, n - 1);
    spans.shrink_to_fit();
}

void reduce_points_with_arc_spans(Points& points, FittedSpans& spans, double tolerance) {
    spans.clear();
    if (points.empty())
        return;
    if (std::abs(tolerance) > scaled_geometry_epsilon)
        fit_arc_spans(points, spans, tolerance);
    else
        spans.push_back(FittedSpan::linear(0, points.size() - 1));

    if (spans.size() == 1 && !spans.front().is_arc()) {
        points = reduce_points_douglas_peucker(points, tolerance);
        spans.front().end_index = points.size() - 1;
        return;
    }
    // Starts with the first point because each run below leaves out its own first point, which the
    // run before has already added.
    Points reduced{points.front()};
    reduced.reserve(points.size());
    uint64_t removed = 0;
    uint64_t previous_end = 0;
    for (FittedSpan& span : spans) {
        // Both ends are included. The run must be copied before the span's indices are rewritten,
        // as they still refer to the unreduced points.
        const Points run(points.begin() + span.start_index, points.begin() + span.end_index + 1);
        const Points kept = reduce_points_douglas_peucker(run, tolerance);
        removed += run.size() - kept.size();
        reduced.insert(reduced.end(), kept.begin() + 1, kept.end());
        span.start_index = previous_end;
        // The count removed so far covers this span and those before it. If spans 0..3 and 3..9
        // keep 4 and 3 points, 4 are removed in the second, which becomes 3..5.
        span.end_index -= removed;
        previous_end = span.end_index;
    }
    points = std::move(reduced);
}

void Polyline::fit_arcs_and_reduce(double tolerance) {
    reduce_points_with_arc_spans(points, fitting, tolerance);
}

} // namespace Plyvex

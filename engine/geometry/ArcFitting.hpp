#pragma once

#include "engine/geometry/FittedArc.hpp"
#include "engine/geometry/Point.hpp"

#include <optional>

// Finding runs of a polyline's points that lie on a circle. The points are
// never moved: arcs only mark runs of existing points.
namespace Plyvex {

// A candidate circle: centre on the grid, radius from the unrounded centre.
struct ArcCircle {
    Point center;
    double radius = 0;
};

// Larger circles count as straight (2000 mm).
inline constexpr double arc_fitting_max_radius = 2e9;
// The fitted arc's length must be within this share of the window's length.
inline constexpr double arc_fitting_relative_length_tolerance = 0.05;

// Fits spans (when |tolerance| is above scaled_geometry_epsilon; otherwise
// one linear span), then reduces the points span by span, re-indexing the
// spans onto the kept points.
void reduce_points_with_arc_spans(Points& points, FittedSpans& spans, double tolerance);

// Grows windows of consecutive points while a circle fits them and records
// the arc and linear spans (the list is cleared first).
void fit_arc_spans(const Points& points, FittedSpans& spans, double tolerance);

// On success replaces the arc with the one fitted to the window.
bool try_fit_arc_to_window(const Points& window, FittedArc& arc, double window_length,
                           double max_radius, double tolerance, double relative_tolerance);

std::optional<ArcCircle> find_fitting_circle(const Points& window, double max_radius,
                                             double tolerance);

// Circumcircle; none for nearly collinear points or a radius above the maximum.
std::optional<ArcCircle> circle_through_three_points(const Point& a, const Point& b, const Point& c,
                                                     double max_radius);

// True when an interior point or an interior foot of a segment lies more than
// the tolerance off the circle.
bool circle_deviation_exceeds(const ArcCircle& circle, const Points& window, double tolerance);

// Same test; on success `sum` holds the squared deviations of what was tested.
bool circle_deviation_sum(const ArcCircle& circle, const Points& window, double tolerance,
                          double& sum);

// Foot of the centre on the segment a-b when strictly inside it.
std::optional<Point> interior_foot_on_segment(const Point& a, const Point& b, const Point& center);

// Direction and sweep through start, middle and end; none when the three
// angles give no arc or its length is off the expected one.
std::optional<FittedArc> arc_from_circle(const ArcCircle& circle, const Point& start,
                                         const Point& middle, const Point& end,
                                         double expected_length, double relative_tolerance);

// Checks the window's last two points against the arc's angular range.
bool arc_follows_points(const FittedArc& arc, const Points& window);

// True when the segment a-b meets the ray from the centre along the unit u.
bool segment_crosses_radial_ray(const Point& center, const Vec2d& u, const Point& a,
                                const Point& b);

} // namespace Plyvex

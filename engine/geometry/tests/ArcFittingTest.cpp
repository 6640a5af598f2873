/*
 * Turns runs of points into arc and linear spans and compares their index ranges, direction,
 * radius and angle with the known shapes the points came from. Spans are fitted on raw points with
 * fit_arc_spans, or through Polyline::fit_arcs_and_reduce, which also thins the points and so has
 * to keep the span indices in step with the shorter list. Neighbouring spans share their boundary
 * index. The last two tests take the geometric helpers one at a time, with numbers small enough to
 * check by hand.
 */
#include "engine/geometry/ArcFitting.hpp"

#include "engine/geometry/Polyline.hpp"
#include "engine/geometry/tests/SpanChecks.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

using test::circle_points;
using test::spans_tile;

// Coordinates run at 1,000,000 units per millimetre, so the tolerance below is 0.01 mm.
constexpr double radius_10mm = 10000000;
constexpr double tolerance = 10000;

TEST(ArcFitting, HalfCircleFitsOneArcInEitherDirection) {
    struct Case {
        const char* name;
        double start, end;
        SpanPathType type;
        ArcDirection direction;
    };
    const Case cases[] = {
        {"counter-clockwise", 0, 180, SpanPathType::ArcCounterClockwise,
         ArcDirection::CounterClockwise},
        {"clockwise", 180, 0, SpanPathType::ArcClockwise, ArcDirection::Clockwise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps of 2 degrees give 90 chords and 91 points. Each chord comes r(1 - cos 1) ~ 1,523
        // units inside the circle, well within the tolerance of 10,000.
        const Points pts = circle_points(radius_10mm, c.start, c.end, 2);
        ASSERT_EQ(pts.size(), 91u);
        FittedSpans spans;
        fit_arc_spans(pts, spans, tolerance);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].start_index, 0u);
        EXPECT_EQ(spans[0].end_index, 90u);
        EXPECT_EQ(spans[0].path_type, c.type);
        EXPECT_EQ(spans[0].arc_data.direction, c.direction);
        EXPECT_NEAR(spans[0].arc_data.radius, radius_10mm, 10);
        // The angle is signed, negative for clockwise, so its magnitude is compared.
        EXPECT_NEAR(std::abs(spans[0].arc_data.angle_radians), std::numbers::pi, 1e-2);

        // The reduction thins the points inside the arc; the span keeps
        // pointing at the end points.
        Polyline pl(pts);
        pl.fit_arcs_and_reduce(tolerance);
        EXPECT_LT(pl.points.size(), pts.size());
        ASSERT_EQ(pl.fitting.size(), 1u);
        EXPECT_TRUE(pl.fitting[0].is_arc());
        EXPECT_TRUE(spans_tile(pl));
        EXPECT_EQ(pl.points.back(), pts.back());
    }
}

TEST(ArcFitting, ShapesThatStayLinear) {
    struct Case {
        const char* name;
        Points points;
        double tolerance;
    };
    Points straight;
    for (int i = 0; i < 20; ++i)
        straight.emplace_back(i * 100000, i * 50000);
    // The chords of the huge circle stray from it by about 38 units, so its radius has to rule it
    // out, not the deviation.
    const Case cases[] = {
        // Chords bulge about 38,000 units off the circle.
        {"coarse half circle", circle_points(radius_10mm, 0, 180, 10), tolerance},
        {"straight run", straight, tolerance},
        // Radius 2500 mm: beyond the largest circle taken as an arc.
        {"huge circle", circle_points(2.5e9, 0, 0.4, 0.02), tolerance},
        // Tolerance at the threshold disables fitting.
        {"fitting disabled", circle_points(radius_10mm, 0, 180, 2), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyline pl(c.points);
        pl.fit_arcs_and_reduce(c.tolerance);
        ASSERT_EQ(pl.fitting.size(), 1u);
        EXPECT_EQ(pl.fitting[0].path_type, SpanPathType::Linear);
        EXPECT_TRUE(spans_tile(pl));
        EXPECT_EQ(pl.points.front(), c.points.front());
        EXPECT_EQ(pl.points.back(), c.points.back());
    }
}

TEST(ArcFitting, ArcThenTangentTail) {
    Points pts = circle_points(radius_10mm, 0, 90, 2);
    ASSERT_EQ(pts.size(), 46u);
    // The arc ends at the top of the circle heading towards -x, and the tail goes on in that
    // direction. Its first point, 1 mm along, is already about 49,900 units off the circle, so the
    // arc can't take it in.
    for (int i = 1; i <= 5; ++i)
        pts.emplace_back(-i * 1000000, int32_t(radius_10mm));
    FittedSpans spans;
    fit_arc_spans(pts, spans, tolerance);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start_index, 0u);
    EXPECT_EQ(spans[0].end_index, 45u);
    EXPECT_EQ(spans[0].path_type, SpanPathType::ArcCounterClockwise);
    // Index 45 both ends the arc and starts the line; a line starting at 46 would leave the
    // segment between 45 and 46 in no span.
    EXPECT_EQ(spans[1], FittedSpan::linear(45, 50));

    Polyline pl(pts);
    pl.fit_arcs_and_reduce(tolerance);
    ASSERT_EQ(pl.fitting.size(), 2u);
    EXPECT_TRUE(spans_tile(pl));
    // The boundary point survives and both spans still meet on it.
    EXPECT_EQ(pl.points[pl.fitting[0].end_index], pts[45]);
    EXPECT_EQ(pl.points.back(), pts.back());
    // The indices refer to the reduced list, so the last span must end on its last point.
    EXPECT_EQ(pl.points.size(), pl.fitting[1].end_index + 1);
}

TEST(ArcFitting, TwoPointsAndTinyInputs) {
    FittedSpans spans;
    // Two points don't determine a circle, so the whole run is one linear span.
    fit_arc_spans({{0, 0}, {5, 5}}, spans, tolerance);
    EXPECT_EQ(spans, FittedSpans{FittedSpan::linear(0, 1)});
    Polyline pl{{0, 0}, {5, 5}};
    pl.fit_arcs_and_reduce(tolerance);
    EXPECT_EQ(pl.points.size(), 2u);
    EXPECT_EQ(pl.fitting, FittedSpans{FittedSpan::linear(0, 1)});
    Polyline empty;
    empty.fit_arcs_and_reduce(tolerance);
    // No points give no spans, rather than one span from 0 to 0.
    EXPECT_TRUE(empty.fitting.empty());
}

TEST(ArcFitting, CircleHelpers) {
    const auto circle = circle_through_three_points({1000000, 0}, {0, 1000000}, {-1000000, 0}, 2e9);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->center, Point(0, 0));
    EXPECT_DOUBLE_EQ(circle->radius, 1000000);
    // The limit is one unit below the radius of 1,000,000, so the same circle is now refused.
    EXPECT_FALSE(circle_through_three_points({1000000, 0}, {0, 1000000}, {-1000000, 0}, 999999));
    // Cross products up to 1e8 units squared count as collinear, so a small
    // triangle gives no circle.
    EXPECT_FALSE(circle_through_three_points({1000, 0}, {0, 1000}, {-1000, 0}, 2e9));
    // A bulge of one unit over 10 mm gives a cross product of 1e7, which also counts as collinear.
    EXPECT_FALSE(circle_through_three_points({0, 0}, {5000000, 1}, {10000000, 0}, 2e9));

    // The foot must fall strictly between the ends: x = 30 does, while x = 0 on the end point and
    // x = 150 beyond it give nothing. A segment of zero length has no foot either.
    EXPECT_EQ(interior_foot_on_segment({0, 0}, {100, 0}, {30, 50}), Point(30, 0));
    EXPECT_FALSE(interior_foot_on_segment({0, 0}, {100, 0}, {0, 50}));
    EXPECT_FALSE(interior_foot_on_segment({0, 0}, {100, 0}, {150, 50}));
    EXPECT_FALSE(interior_foot_on_segment({7, 7}, {7, 7}, {0, 0}));

    // A chord of 90 degrees bulges r(1 - cos 45) ~ 293 off the circle.
    const ArcCircle unit{{0, 0}, 1000};
    const Points chord{{1000, 0}, {0, 1000}};
    EXPECT_TRUE(circle_deviation_exceeds(unit, chord, 290));
    EXPECT_FALSE(circle_deviation_exceeds(unit, chord, 300));
    double sum = -1;
    // The middle vertex lies 10 units off the circle and adds 10 squared; each of the two chords
    // comes about 290 units inside it and adds 290 squared. The outer vertices lie on the circle
    // and add nothing.
    EXPECT_TRUE(circle_deviation_sum(unit, {{1000, 0}, {0, 1010}, {-1000, 0}}, 300, sum));
    EXPECT_NEAR(sum, 100 + 2 * 290.0 * 290.0, 3000);

    EXPECT_TRUE(segment_crosses_radial_ray({0, 0}, {1, 0}, {500, -500}, {500, 500}));
    // The ray points away from the segment, so crossing the line through it on the other side
    // doesn't count.
    EXPECT_FALSE(segment_crosses_radial_ray({0, 0}, {-1, 0}, {500, -500}, {500, 500}));
    EXPECT_FALSE(segment_crosses_radial_ray({0, 0}, {1, 0}, {500, 10}, {500, 500}));
}

TEST(ArcFitting, ArcFromCircleDirectionAndLength) {
    const ArcCircle c{{0, 0}, 1000};
    const double quarter = 1000 * std::numbers::pi / 2;
    const auto ccw = arc_from_circle(c, {1000, 0}, {707, 707}, {0, 1000}, quarter, 0.05);
    ASSERT_TRUE(ccw);
    EXPECT_EQ(ccw->direction, ArcDirection::CounterClockwise);
    EXPECT_NEAR(ccw->angle_radians, std::numbers::pi / 2, 1e-9);
    // Across the 0 / 2*pi seam, clockwise.
    const auto cw = arc_from_circle(c, {707, 707}, {1000, 0}, {707, -707}, quarter, 0.05);
    ASSERT_TRUE(cw);
    EXPECT_EQ(cw->direction, ArcDirection::Clockwise);
    // The start lies at 45 degrees and the end at 315; the raw difference of 270 has to come out
    // as -90.
    EXPECT_NEAR(cw->angle_radians, -std::numbers::pi / 2, 1e-3);
    // A middle point off the short way with a long expected length: flipped.
    const auto flipped = arc_from_circle(c, {1000, 0}, {707, 707}, {0, 1000}, 3 * quarter, 0.05);
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->direction, ArcDirection::Clockwise);
    // The points are those of the first call. The expected length of about 4,712 instead of 1,571
    // is what turns +90 degrees into -270.
    EXPECT_NEAR(flipped->angle_radians, -3 * std::numbers::pi / 2, 1e-9);
    // An expected half circle of about 3,142 matches neither way round, 1,571 or 4,712, so there
    // is no arc.
    EXPECT_FALSE(arc_from_circle(c, {1000, 0}, {707, 707}, {0, 1000}, 2 * quarter, 0.05));
    // Start and end coincide, which leaves no angle to measure.
    EXPECT_FALSE(arc_from_circle(c, {1000, 0}, {707, 707}, {1000, 0}, quarter, 0.05));
}

} // namespace
} // namespace Plyvex

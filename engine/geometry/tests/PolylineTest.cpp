#include "engine/geometry/Polyline.hpp"

#include "engine/geometry/tests/SpanChecks.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

using test::quarter_arc;
using test::spans_tile;

FittedSpan arc_span(uint64_t start, uint64_t end, const FittedArc& arc) {
    return {start, end, arc_path_type(arc.direction), arc};
}

// Five points: a straight run [0, 2] then a quarter arc [2, 4] of radius 1000
// about (0, 0) from (1000, 0) to (0, 1000).
Polyline line_then_arc() {
    Polyline pl{{1000, -2000}, {1000, -1000}, {1000, 0}, {707, 707}, {0, 1000}};
    pl.fitting = {FittedSpan::linear(0, 2), arc_span(2, 4, quarter_arc(1000))};
    return pl;
}

TEST(Polyline, AppendAndPrependPoint) {
    Polyline pl = line_then_arc();
    const Polyline before = pl;
    pl.append_point({0, 1000});
    EXPECT_EQ(pl, before);
    pl.append_point({-500, 1000});
    ASSERT_EQ(pl.fitting.size(), 3u);
    EXPECT_EQ(pl.fitting[2], FittedSpan::linear(4, 5));
    pl.append_point({-600, 1000});
    EXPECT_EQ(pl.fitting[2], FittedSpan::linear(4, 6));
    EXPECT_TRUE(spans_tile(pl));

    pl.prepend_point({1000, -3000});
    EXPECT_EQ(pl.points.front(), Point(1000, -3000));
    EXPECT_EQ(pl.points.size(), 8u);
    EXPECT_TRUE(spans_tile(pl));
    EXPECT_EQ(pl.fitting[1].arc_data, quarter_arc(1000));

    Polyline one{{5, 5}};
    one.fitting = {FittedSpan::linear(0, 0)};
    one.prepend_point({1, 1});
    EXPECT_EQ(one.points, (Points{{1, 1}, {5, 5}}));
    EXPECT_TRUE(one.fitting.empty());
}

TEST(Polyline, ReverseDirectionTurnsArcs) {
    Polyline pl = line_then_arc();
    pl.reverse_direction();
    EXPECT_EQ(pl.points.front(), Point(0, 1000));
    ASSERT_EQ(pl.fitting.size(), 2u);
    const FittedSpan& arc = pl.fitting[0];
    EXPECT_EQ(arc.start_index, 0u);
    EXPECT_EQ(arc.end_index, 2u);
    EXPECT_EQ(arc.path_type, SpanPathType::ArcClockwise);
    EXPECT_EQ(arc.arc_data.direction, ArcDirection::Clockwise);
    EXPECT_EQ(arc.arc_data.start_point, Point(0, 1000));
    EXPECT_EQ(arc.arc_data.end_point, Point(1000, 0));
    EXPECT_DOUBLE_EQ(arc.arc_data.angle_radians, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(arc.arc_data.polar_start_theta, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(arc.arc_data.polar_end_theta, 0);
    EXPECT_EQ(pl.fitting[1], FittedSpan::linear(2, 4));

    pl.reverse_direction();
    EXPECT_EQ(pl, line_then_arc());
}

TEST(Polyline, Joining) {
    // Shared joint kept once; a one-point polyline changes nothing.
    Polyline t{{0, 0}, {10, 0}};
    t.append_polyline(Polyline{{10, 0}, {20, 0}});
    EXPECT_EQ(t.points, (Points{{0, 0}, {10, 0}, {20, 0}}));
    t.append_polyline(Polyline{{99, 99}});
    EXPECT_EQ(t.points.size(), 3u);

    // Fitted O behind unfitted T: a linear span over T, then O's spans
    // shifted by the joint's index.
    Polyline u{{0, -3000}, {1000, -2500}};
    u.append_polyline(line_then_arc());
    ASSERT_EQ(u.fitting.size(), 3u);
    EXPECT_EQ(u.fitting[0], FittedSpan::linear(0, 2));
    EXPECT_EQ(u.fitting[1], FittedSpan::linear(2, 4));
    EXPECT_EQ(u.fitting[2].start_index, 4u);
    EXPECT_EQ(u.fitting[2].end_index, 6u);
    EXPECT_TRUE(spans_tile(u));

    // Unfitted O behind fitted T: a linear span for O's points.
    Polyline v = line_then_arc();
    v.append_polyline(Polyline{{0, 1000}, {-10, 1000}, {-20, 1000}});
    ASSERT_EQ(v.fitting.size(), 3u);
    EXPECT_EQ(v.fitting[2], FittedSpan::linear(4, 6));
    EXPECT_TRUE(spans_tile(v));

    // Moving into an empty polyline takes the storage; the source is emptied.
    Polyline empty;
    Polyline source = line_then_arc();
    empty.append_moved(std::move(source));
    EXPECT_EQ(empty, line_then_arc());
    EXPECT_TRUE(source.points.empty());
    EXPECT_TRUE(source.fitting.empty());
    Polyline w{{5, 5}, {0, -3000}};
    Polyline other = line_then_arc();
    w.append_moved(std::move(other));
    EXPECT_EQ(w.points.size(), 7u);
    EXPECT_TRUE(spans_tile(w));
    EXPECT_TRUE(other.points.empty());
}

TEST(Polyline, MoveConstructionKeepsSourcePointsAndTakesSpans) {
    Polyline source = line_then_arc();
    Polyline target(std::move(source));
    EXPECT_EQ(target, line_then_arc());
    EXPECT_EQ(source.points, line_then_arc().points);
    EXPECT_TRUE(source.fitting.empty());
}

TEST(Polyline, ParallelSegmentsReductionAndDegenerates) {
    EXPECT_TRUE((Polyline{{0, 0}, {10, 0}, {5, 0}}).all_segments_parallel());
    EXPECT_FALSE((Polyline{{0, 0}, {10, 0}, {10, 5}}).all_segments_parallel());

    Polyline pl = line_then_arc();
    pl.reduce_points(10);
    EXPECT_TRUE(pl.fitting.empty());
    EXPECT_EQ(pl.points.front(), Point(1000, -2000));
    EXPECT_EQ(pl.points.size(), 4u);

    Polyline b = line_then_arc();
    Polylines list{Polyline{{1, 1}}, b, Polyline{}};
    EXPECT_TRUE(polylines_remove_degenerate(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], b);
    EXPECT_FALSE(polylines_remove_degenerate(list));

    EXPECT_FALSE(extents_of_polylines({}).defined);
    const BoundingBox box = extents_of_polylines(
        {Polyline{{0, 0}, {10, 10}}, Polyline{{50, 0}, {60, 0}}, Polyline{{-5, 2}, {0, 20}}});
    EXPECT_EQ(box, BoundingBox({-5, 0}, {10, 20}));
}

TEST(FittedArc, ClipContainAndReverse) {
    FittedArc arc = quarter_arc(1000);
    EXPECT_DOUBLE_EQ(arc.angle_radians, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(arc.length, 1000 * std::numbers::pi / 2);
    EXPECT_TRUE(arc.contains_angle_of({1, 1}));
    EXPECT_FALSE(arc.contains_angle_of({1, -1}));
    EXPECT_FALSE(arc.contains_angle_of({0, 5})); // the end itself is not inside

    FittedArc clipped = arc;
    EXPECT_FALSE(clipped.clip_end_to(arc.end_point));
    EXPECT_FALSE(clipped.clip_end_to(arc.center));
    EXPECT_EQ(clipped, arc);
    ASSERT_TRUE(clipped.clip_end_to({3, 3}));
    EXPECT_EQ(clipped.end_point, Point(707, 707)); // moved onto the circle
    EXPECT_NEAR(clipped.angle_radians, std::numbers::pi / 4, 1e-3);
    ASSERT_TRUE(clipped.clip_start_to({100, 1}));
    EXPECT_EQ(clipped.start_point, Point(999, 9));

    FittedArc cw = arc;
    ASSERT_TRUE(cw.reverse());
    EXPECT_TRUE(cw.contains_angle_of({1, 1}));
    EXPECT_FALSE(cw.contains_angle_of({-1, 1}));
    ASSERT_TRUE(cw.clip_end_to({10, 1}));
    EXPECT_LT(cw.angle_radians, 0);

    FittedArc invalid;
    EXPECT_FALSE(invalid.reverse());
    EXPECT_FALSE(invalid.clip_start_to({1, 1}));
}

} // namespace
} // namespace Plyvex

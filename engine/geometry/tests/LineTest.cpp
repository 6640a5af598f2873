/*
 * Checks integer line segments, covering angles, lengthening, intersections and cropping, and then
 * float helpers for arcs. Results that return to the integer grid are truncated, and the expected
 * values depend on that. The intersection tests preset the output point to (-1, -1) to show that a
 * failed call leaves it alone.
 */
#include "engine/geometry/Line.hpp"

#include "engine/geometry/ArcMeasure.hpp"
#include "engine/geometry/BoundingBox.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

using std::numbers::pi;

TEST(Line, Angles) {
    struct Case {
        Line line;
        double direction, orientation;
    };
    // Orientation covers a full turn, while direction folds opposite headings together: pointing
    // down is 3 * pi / 2, less pi gives pi / 2. A heading of pi folds to 0, and a line of zero
    // length gives 0 for both.
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, 0, 0},
        {{{0, 0}, {-10, 0}}, 0, pi},
        {{{0, 0}, {0, -10}}, pi / 2, 3 * pi / 2},
        {{{0, 0}, {-10, -10}}, pi / 4, 5 * pi / 4},
        {{{3, 3}, {3, 3}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.b.x << "," << c.line.b.y);
        EXPECT_DOUBLE_EQ(c.line.direction_angle(), c.direction);
        EXPECT_DOUBLE_EQ(c.line.orientation_angle(), c.orientation);
    }
}

TEST(Line, ParallelToAngleAcceptsHalfTurns) {
    const Line diagonal{{0, 0}, {10, 10}};
    EXPECT_TRUE(diagonal.is_parallel_to_angle(pi / 4));
    EXPECT_TRUE(diagonal.is_parallel_to_angle(5 * pi / 4));
    // The allowed difference lies between 5e-5 and 2e-4 radians.
    EXPECT_TRUE(diagonal.is_parallel_to_angle(pi / 4 + 5e-5));
    EXPECT_FALSE(diagonal.is_parallel_to_angle(pi / 4 + 2e-4));
}

TEST(Line, LengthenBothEndsTruncatesEachOffset) {
    Line l{{0, 0}, {100, 0}};
    // The offset of 10.7 is cut to 10 before it is applied, so the ends become -10 and 110;
    // truncating the final coordinate 110.7 would agree only at the far end by chance of sign.
    l.lengthen_both_ends(10.7);
    EXPECT_EQ(l, Line({-10, 0}, {110, 0}));
    Line d{{5, 5}, {5, 5}};
    // A line of zero length has no direction to grow in and stays as it is.
    d.lengthen_both_ends(10);
    EXPECT_EQ(d, Line({5, 5}, {5, 5}));
}

TEST(Line, SegmentIntersection) {
    Point out{-1, -1};
    EXPECT_TRUE(Line({0, 0}, {10, 10}).segment_intersection_point(Line({0, 10}, {10, 0}), out));
    EXPECT_EQ(out, Point(5, 5));
    // Touching at a shared end point counts.
    EXPECT_TRUE(Line({0, 0}, {10, 0}).segment_intersection_point(Line({10, 0}, {10, 10}), out));
    EXPECT_EQ(out, Point(10, 0));

    out = {-1, -1};
    // Collinear segments that overlap have no single crossing point and count as not intersecting.
    // The next two cases miss by one unit and use a segment of zero length.
    EXPECT_FALSE(Line({0, 0}, {10, 0}).segment_intersection_point(Line({5, 0}, {15, 0}), out));
    EXPECT_FALSE(Line({0, 0}, {10, 0}).segment_intersection_point(Line({11, -5}, {11, 5}), out));
    EXPECT_FALSE(Line({0, 0}, {0, 0}).segment_intersection_point(Line({0, 0}, {1, 1}), out));
    EXPECT_EQ(out, Point(-1, -1));
}

TEST(Line, InfiniteIntersection) {
    Point out{-1, -1};
    // The crossing lies beyond the ends of both segments, which only the infinite version accepts.
    EXPECT_TRUE(Line({0, 0}, {10, 0}).infinite_intersection_point(Line({20, 5}, {20, 10}), out));
    EXPECT_EQ(out, Point(20, 0));
    EXPECT_FALSE(Line({0, 0}, {10, 0}).infinite_intersection_point(Line({0, 5}, {10, 5}), out));
    // Almost parallel: the crossing lies at x = -4e9, off the grid.
    out = {-1, -1};
    EXPECT_FALSE(Line({0, 0}, {2000000000, 0})
                     .infinite_intersection_point(Line({0, 2}, {2000000000, 3}), out));
    EXPECT_EQ(out, Point(-1, -1));
}

TEST(Line, CropToBoxTruncatesNewEnds) {
    const BoundingBox box({0, 0}, {10, 10});
    Line l{{-5, 3}, {15, 6}};
    ASSERT_TRUE(l.crop_to_box(box));
    // Exact ends (0, 3.75) and (10, 5.25).
    EXPECT_EQ(l, Line({0, 3}, {10, 5}));
    Line outside{{20, 20}, {30, 30}};
    // A line that misses the box must come back unchanged, not partly cropped.
    EXPECT_FALSE(outside.crop_to_box(box));
    EXPECT_EQ(outside, Line({20, 20}, {30, 30}));
}

TEST(ArcMeasure, AnglesLengthsAndTangents) {
    const Vec2f c{0, 0};
    const float two_pi = 6.2831855f;
    EXPECT_FLOAT_EQ(arc_angle_2f({1, 0}, {0, 1}, c, true), float(pi / 2));
    // The last argument selects counter-clockwise travel. Going clockwise between the same points
    // takes the long way round, three quarters of a turn.
    EXPECT_FLOAT_EQ(arc_angle_2f({1, 0}, {0, 1}, c, false), float(3 * pi / 2));
    EXPECT_FLOAT_EQ(arc_angle_2f({0, 1}, {1, 0}, c, false), float(pi / 2));
    // Start equal to end is a full turn in both directions.
    EXPECT_EQ(arc_angle_2f({2, 0}, {2, 0}, c, true), two_pi);
    EXPECT_EQ(arc_angle_2f({2, 0}, {2, 0}, c, false), two_pi);
    // Radius 2 times a full turn.
    EXPECT_FLOAT_EQ(arc_length_2f({2, 0}, {2, 0}, c, true), 2 * two_pi);

    // The tangent has unit length whatever the radius, here 2, and points along the travel
    // direction.
    EXPECT_EQ(arc_tangent_2f({2, 0}, c, true), Vec3f(0, 1, 0));
    EXPECT_EQ(arc_tangent_2f({2, 0}, c, false), Vec3f(0, -1, 0));
    // At the centre there is no radius to turn, so the result is a zero vector.
    EXPECT_EQ(arc_tangent_2f({0, 0}, c, true), Vec3f(0, 0, 0));
    EXPECT_FLOAT_EQ(vec2f_distance({0, 0}, {3, 4}), 5.f);
}

} // namespace
} // namespace Plyvex

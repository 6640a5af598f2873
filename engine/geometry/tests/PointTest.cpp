#include "engine/geometry/Point.hpp"

#include "engine/geometry/Line.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

using std::numbers::pi;

TEST(Point, RotateCosSinRoundsHalfAwayFromZero) {
    Point p{3, 0};
    point_rotate_cos_sin(p, 0.5, 0.5);
    EXPECT_EQ(p, Point(2, 2));
    Point q{-3, 0};
    point_rotate_cos_sin(q, 0.5, 0.5);
    EXPECT_EQ(q, Point(-2, -2));
    EXPECT_EQ(point_rotated_by_angle({1000, 0}, pi / 2), Point(0, 1000));
}

TEST(Point, RotateAboutCenter) {
    Point p{20, 10};
    p.rotate_about_center(pi / 2, {10, 10});
    EXPECT_EQ(p, Point(10, 20));
    p.rotate_about_center(pi, {10, 10});
    EXPECT_EQ(p, Point(10, 0));
}

TEST(Point, AngleBetweenCcwLiesInHalfOpenTurn) {
    const Point o{10, 10};
    EXPECT_DOUBLE_EQ(o.angle_between_ccw({20, 10}, {10, 20}), pi / 2);
    EXPECT_DOUBLE_EQ(o.angle_between_ccw({10, 20}, {20, 10}), 3 * pi / 2);
    EXPECT_DOUBLE_EQ(o.angle_between_ccw({20, 10}, {30, 10}), 2 * pi);
}

TEST(Point, NearestPointIndex) {
    EXPECT_EQ(nearest_point_index({0, 0}, {}), -1);
    // Equal distances: the later point wins.
    EXPECT_EQ(nearest_point_index({0, 0}, {{5, 0}, {0, 5}, {9, 9}}), 1);
    // An exact hit stops the search, so the later coincident point is not taken.
    EXPECT_EQ(nearest_point_index({0, 0}, {{5, 5}, {0, 0}, {0, 0}}), 1);
    EXPECT_EQ(nearest_point_index({100, 0}, {{0, 0}, {90, 0}, {200, 0}}), 1);

    Point out{7, 7};
    EXPECT_FALSE(Point(0, 0).nearest_of({}, out));
    EXPECT_EQ(out, Point(7, 7));
    EXPECT_TRUE(Point(0, 0).nearest_of({{3, 3}, {1, 1}}, out));
    EXPECT_EQ(out, Point(1, 1));
}

TEST(Point, FootOnLine) {
    const Line seg{{0, 0}, {100, 0}};
    EXPECT_EQ(Point(50, 7).foot_on_line(seg), Point(50, 0));
    EXPECT_EQ(Point(150, 7).foot_on_line(seg), Point(100, 0));
    EXPECT_EQ(Point(-50, 7).foot_on_line(seg), Point(0, 0));
    EXPECT_EQ(Point(9, 9).foot_on_line(Line({3, 4}, {3, 4})), Point(3, 4));
    // Foot (2.75, 0.83) truncates to (2, 0).
    EXPECT_EQ(Point(0, 10).foot_on_line(Line({0, 0}, {10, 3})), Point(2, 0));
}

TEST(Point, ArithmeticWrapsInsteadOfOverflowing) {
    const Point big{2147483647, 0};
    EXPECT_EQ((big + Point(1, 0)).x, -2147483647 - 1);
}

} // namespace
} // namespace Plyvex

/*
 * Checks the angle comparison that treats half turns as parallel, and the centre of a circle
 * through three points, including its fallback when the points are collinear.
 */
#include "engine/geometry/Circumcentre.hpp"
#include "engine/geometry/ParallelAngle.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

TEST(ParallelAngle, ToleranceAndHalfTurn) {
    constexpr double pi = std::numbers::pi;
    EXPECT_TRUE(is_parallel_angle(0, pi, 0));
    // Even with a tolerance of 0 some slack remains: 5e-5 radians passes and 2e-4 does not.
    EXPECT_FALSE(is_parallel_angle(0, 2e-4, 0));
    EXPECT_TRUE(is_parallel_angle(0, 5e-5, 0));
    EXPECT_TRUE(is_parallel_angle(0, 0.1, 0.1));
    EXPECT_FALSE(is_parallel_angle(0, pi / 2, 0.1));
}

TEST(Circumcentre, CircleAndCollinearFallbacks) {
    const Vec2d c = circumcentre_of_three({1, 0}, {0, 1}, {-1, 0}, 1e-4);
    EXPECT_NEAR(c.x(), 0, 1e-12);
    EXPECT_NEAR(c.y(), 0, 1e-12);
    // All three points lie 2 from (7, 2), so a centre away from the origin is covered.
    const Vec2d off = circle_center_through_points({5, 2}, {7, 4}, {9, 2}, 1e-4);
    EXPECT_NEAR(off.x(), 7, 1e-12);
    EXPECT_NEAR(off.y(), 2, 1e-12);
    // Collinear: midpoint of the pair farthest apart, whichever order.
    EXPECT_EQ(circumcentre_of_three({0, 0}, {1, 0}, {2, 0}, 1e-4), Vec2d(1, 0));
    // Here the farthest pair is the first and second points, giving (0 + 4) / 2 = 2.
    EXPECT_EQ(circumcentre_of_three({0, 0}, {4, 0}, {1, 0}, 1e-4), Vec2d(2, 0));
    EXPECT_EQ(circumcentre_of_three({3, 0}, {0, 0}, {1, 0}, 1e-4), Vec2d(1.5, 0));
}

} // namespace
} // namespace Plyvex

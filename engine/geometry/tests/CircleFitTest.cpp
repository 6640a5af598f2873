/*
 * Checks a circle fit that takes a point list, a number of trials and a pointer through which the
 * deviation is returned. The tests go from refused input, through three-point sets whose answers
 * can be worked by hand, to a noisy 48-point ring. A radius of -1 marks a failed fit, so it is
 * tested alongside what happens to the deviation.
 */
#include "engine/geometry/CircleFit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace Plyvex {
namespace {

TEST(CircleFit, TooFewPointsOrTrials) {
    double deviation = 42;
    // Two points are refused before the deviation is written, so the caller's 42 survives.
    const FittedCircle none = fit_circle_by_sampling({{0, 0}, {1, 1}}, 20, &deviation);
    EXPECT_EQ(none.radius, -1);
    EXPECT_EQ(none.center_x, 0);
    EXPECT_EQ(deviation, 42);

    // With enough points but no trials the radius is still -1, but the deviation now holds the
    // largest double.
    const FittedCircle zero = fit_circle_by_sampling({{0, 0}, {1, 1}, {2, 0}}, 0, &deviation);
    EXPECT_EQ(zero.radius, -1);
    EXPECT_EQ(deviation, std::numeric_limits<double>::max());
}

TEST(CircleFit, ThreePoints) {
    double deviation = -1;
    const FittedCircle c = fit_circle_by_sampling({{1, 0}, {-1, 0}, {0, 1}}, 5, &deviation);
    EXPECT_NEAR(c.center_x, 0, 1e-12);
    EXPECT_NEAR(c.center_y, 0, 1e-12);
    EXPECT_NEAR(c.radius, 1, 1e-12);
    EXPECT_NEAR(deviation, 0, 1e-12);

    // Collinear: centre at the midpoint of the farthest pair, mean distance.
    const FittedCircle line = fit_circle_by_sampling({{0, 0}, {1, 0}, {2, 0}}, 3, &deviation);
    EXPECT_EQ(line.center_x, 1);
    EXPECT_EQ(line.center_y, 0);
    EXPECT_DOUBLE_EQ(line.radius, 2.0 / 3);
    // The points lie 1, 0 and 1 from the centre, mean 2/3; the middle one is furthest off, by 2/3.
    EXPECT_DOUBLE_EQ(deviation, 2.0 / 3);
}

TEST(CircleFit, BedOutlineIsFittedAndRepeatable) {
    // A round bed of radius 110 mm about (5, -3), sampled every 7.5 degrees,
    // the points alternately 0.01 mm outside and inside.
    Vec2ds outline;
    for (int i = 0; i < 48; ++i) {
        const double a = i * 7.5 * std::numbers::pi / 180;
        const double r = 110 + (i % 2 ? 0.01 : -0.01);
        outline.emplace_back(5 + r * std::cos(a), -3 + r * std::sin(a));
    }
    double deviation = 0;
    const FittedCircle c = fit_circle_by_sampling(outline, 20, &deviation);
    EXPECT_NEAR(c.center_x, 5, 0.05);
    EXPECT_NEAR(c.center_y, -3, 0.05);
    EXPECT_NEAR(c.radius, 110, 0.05);
    EXPECT_LT(deviation, 0.1);

    double again = 0;
    const FittedCircle d = fit_circle_by_sampling(outline, 20, &again);
    // Exact equality is intended: equal input must give the same fit on each call.
    EXPECT_EQ(c.center_x, d.center_x);
    EXPECT_EQ(c.center_y, d.center_y);
    EXPECT_EQ(c.radius, d.radius);
    EXPECT_EQ(deviation, again);
}

} // namespace
} // namespace Plyvex

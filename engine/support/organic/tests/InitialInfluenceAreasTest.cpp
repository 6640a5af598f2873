// Sampling of tip points along support lines and outlines.

#include "engine/support/organic/InitialInfluenceAreas.hpp"

#include "engine/support/organic/OrganicTreeParameters.hpp"
#include "engine/support/organic/tests/OrganicCacheFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

using organic_test::mm;

TEST(TipSampling, ResamplingShortLinesClosedOutlinesAndSpacing) {
    // Shorter than twice the distance with one point wanted: its middle.
    const Polylines short_line = resample_polylines(
        {Polyline(Points{Point(0, 0), Point(1 * mm, 0), Point(1 * mm, 1 * mm)})}, 2. * mm, 1);
    ASSERT_EQ(short_line.size(), 1u);
    ASSERT_EQ(short_line[0].points.size(), 1u);
    EXPECT_EQ(short_line[0].points[0], Point(1 * mm, 0));

    // A closed 10 x 2 mm outline starts at one end of its longest chord and,
    // with more than one point wanted, places the other end too.
    const Polyline outline(Points{Point(0, 0), Point(10 * mm, 0), Point(10 * mm, 2 * mm),
                                  Point(0, 2 * mm), Point(0, 0)});
    const Polylines closed = resample_polylines({outline}, 3. * mm, 3);
    ASSERT_EQ(closed.size(), 1u);
    ASSERT_GE(closed[0].points.size(), 3u);
    EXPECT_EQ(closed[0].points[0], Point(0, 0));
    EXPECT_EQ(closed[0].points[1], Point(10 * mm, 2 * mm));

    // A straight 10 mm line at 2 mm: points at least 2 mm apart from each other.
    const Polylines spaced =
        resample_polylines({Polyline(Points{Point(0, 0), Point(10 * mm, 0)})}, 2. * mm, 1);
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_GE(spaced[0].points.size(), 5u);
    for (size_t i = 0; i < spaced[0].points.size(); ++i)
        for (size_t j = i + 1; j < spaced[0].points.size(); ++j)
            EXPECT_GE(std::hypot(double(spaced[0].points[i].x - spaced[0].points[j].x),
                                 double(spaced[0].points[i].y - spaced[0].points[j].y)),
                      2. * mm - 1);
}

TEST(TipSampling, NextPointAtDistanceWalksForward) {
    const Points line{Point(0, 0), Point(10 * mm, 0), Point(10 * mm, 10 * mm)};
    const auto first = polyline_sample_next_point_at_distance(line, Point(0, 0), 0, 3. * mm);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->first, Point(3 * mm, 0));
    EXPECT_EQ(first->second, 0u);
    // Round the corner: 5 mm from (8, 0) on the second segment is (10, 3 mm - 1 unit).
    const auto corner = polyline_sample_next_point_at_distance(line, Point(8 * mm, 0), 0, 5. * mm);
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->second, 1u);
    EXPECT_NEAR(double(corner->first.y), std::sqrt(25. - 4.) * mm, 2.);
    EXPECT_FALSE(polyline_sample_next_point_at_distance(line, Point(0, 0), 0, 30. * mm));
}

TEST(TipSampling, PointsWithoutAWayDownSplitTheLine) {
    OrganicTreeSettings settings = organic_test::organic_cache_settings(0.5, 1);
    settings.support_material_buildplate_only = true;
    const auto cache = organic_test::organic_cache(settings, organic_test::organic_t_shape(12));
    const Polyline across(Points{Point(-8 * mm, 5 * mm), Point(0, 5 * mm), Point(8 * mm, 5 * mm),
                                 Point(20 * mm, 5 * mm), Point(32 * mm, 5 * mm)});
    // Just under the shelf: the point on the post has no way down and
    // splits the line in two.
    const TipLines lines = classify_tip_points(*cache, cache->parameters(), {across}, 3);
    size_t points = 0;
    for (const TipLine& run : lines) {
        points += run.size();
        for (const TipPoint& tip : run)
            EXPECT_TRUE(tip.status == TipStatus::ToBuildplate ||
                        tip.status == TipStatus::ToBuildplateSafe);
    }
    EXPECT_LT(points, across.points.size());
    EXPECT_EQ(lines.size(), 2u);
}

} // namespace
} // namespace Plyvex

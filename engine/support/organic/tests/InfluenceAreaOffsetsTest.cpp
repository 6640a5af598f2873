// Stepwise growth around obstacles and the union that keeps thin areas.

#include "engine/support/organic/InfluenceAreaOffsets.hpp"

#include "engine/geometry/BoundingBox.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/ops/BooleanFamilies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

Polygon safe_steps_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(OffsetInSafeSteps, PlansStepsTailAndFinalRemoval) {
    struct Case {
        int32_t distance, safe_step, tail;
        uint64_t min_steps;
        SafeStepPlan plan;
    };
    const Case cases[] = {
        // Three guarded steps of 300, a remainder of 100 (not grown), the
        // obstacle removed once more at the end.
        {1000, 300, 0, 1, {300, 3, 100, true}},
        // Two guarded steps of 300, then 400 unguarded and no final removal.
        {1000, 300, 1300, 2, {300, 2, 400, false}},
        // The step shrinks to 250 so that two guarded steps cover it all.
        {500, 300, 600, 2, {250, 2, 0, false}},
        // No gap to step by: one guarded step of the whole distance.
        {600, 0, 0, 1, {600, 1, 0, true}},
        // More steps asked for than units to grow: no division by zero.
        {3, 300, 10, 8, {300, 0, 3, false}},
    };
    for (const Case& c : cases) {
        const SafeStepPlan p = plan_safe_steps(c.distance, c.safe_step, c.tail, c.min_steps);
        const auto text = ::testing::PrintToString(
            std::vector<int64_t>{c.distance, c.safe_step, c.tail, int64_t(c.min_steps)});
        EXPECT_EQ(p.step, c.plan.step) << text;
        EXPECT_EQ(p.steps, c.plan.steps) << text;
        EXPECT_EQ(p.rest, c.plan.rest) << text;
        EXPECT_EQ(p.final_difference, c.plan.final_difference) << text;
    }
}

// A 10 mm square at the origin grown by about a millimetre; the obstacle is
// a block right of it, [from, to) units beyond its right edge.
TEST(OffsetInSafeSteps, GuardedStepsRemoveTheObstacleTheTailDoesNot) {
    struct Case {
        const char* name;
        int32_t distance, safe_step, tail;
        uint64_t min_steps;
        int32_t from, to;
        bool overlaps;
    };
    const Case cases[] = {
        {"guarded", 1000000, 300000, 0, 1, 850000, 880000, false},
        {"unguarded tail", 1000000, 300000, 1300000, 2, 700000, 800000, true},
        {"step shrinks", 500000, 300000, 600000, 2, 260000, 280000, false},
    };
    const int32_t side = 10000000;
    for (const Case& c : cases) {
        const Polygons area = {safe_steps_rect(0, 0, side, side)};
        const Polygons obstacle = {safe_steps_rect(side + c.from, 4000000, side + c.to, 6000000)};
        const Polygons out =
            offset_in_safe_steps(area, c.distance, obstacle, c.safe_step, c.tail, c.min_steps);
        // The growth d from the area s^2 + 4 s d + pi d^2 of a square with
        // round corners; the simplification at 0.015 mm changes it little.
        const double s = side;
        const double a = polygons_signed_area(out);
        const double grown = (-4 * s + std::sqrt(16 * s * s + 4 * std::numbers::pi * (a - s * s))) /
                             (2 * std::numbers::pi);
        EXPECT_NEAR(grown, c.distance, c.distance * 0.02) << c.name;
        EXPECT_EQ(polygons_signed_area(clip_intersect(out, obstacle)) > 1, c.overlaps) << c.name;
    }
}

// A remainder of exactly 100 units (1e-4 mm) is too small to grow; 101 is
// grown, unguarded.
TEST(OffsetInSafeSteps, RemainderGrowsOnlyAboveTheMinimum) {
    const int32_t side = 1000000;
    const Polygons area = {safe_steps_rect(0, 0, side, side)};
    const Polygons far_obstacle = {safe_steps_rect(5 * side, 0, 6 * side, side)};
    const double square = double(side) * side;
    EXPECT_DOUBLE_EQ(
        polygons_signed_area(offset_in_safe_steps(area, 100, far_obstacle, 300, 1000, 1)), square);
    const double grown =
        polygons_signed_area(offset_in_safe_steps(area, 101, far_obstacle, 300, 1000, 1));
    // The sides move out by 101 units; the final simplification at 0.015 mm
    // may fold some of that thin rim back, never all of it.
    EXPECT_GT(grown - square, 1.0 * side * 101);
    EXPECT_LE(grown - square, 4.0 * side * 101 + 4 * 101 * 101);
}

TEST(OffsetInSafeSteps, ZeroDistanceAndBadParameters) {
    // Two overlapping squares, one obstacle inside them.
    const Polygons area = {safe_steps_rect(0, 0, 1000000, 1000000),
                           safe_steps_rect(500000, 0, 1500000, 1000000)};
    const Polygons obstacle = {safe_steps_rect(100000, 100000, 200000, 200000)};
    const double whole = 1.5e12;
    const double hole = 1e10;
    EXPECT_DOUBLE_EQ(polygons_signed_area(offset_in_safe_steps(area, 0, obstacle, 300, 0, 1)),
                     whole - hole);
    const Polygons kept = offset_in_safe_steps(area, 0, obstacle, 300, 10, 1);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_DOUBLE_EQ(polygons_signed_area(kept), whole);
    // Negative steps grow nothing.
    EXPECT_DOUBLE_EQ(polygons_signed_area(offset_in_safe_steps(area, 500, obstacle, -1, 10, 1)),
                     whole);
    EXPECT_DOUBLE_EQ(polygons_signed_area(offset_in_safe_steps(area, 500, obstacle, 300, -1, 1)),
                     whole);
}

TEST(UnionOrThicken, KeepsZeroAreaSliversAsABand) {
    EXPECT_TRUE(union_or_thicken({}, {}).empty());
    // A degenerate sliver: out and back along one segment.
    const Polygons sliver = {Polygon({{0, 0}, {100000, 0}, {0, 0}})};
    const Polygons band = union_or_thicken(sliver);
    ASSERT_FALSE(band.empty());
    const BoundingBox box = extents_of_polygons(band);
    EXPECT_NEAR(box.max.y - box.min.y, 4000, 2);
    EXPECT_TRUE(area_present(band));
    const Polygons two =
        union_or_thicken({safe_steps_rect(0, 0, 10, 10)}, {safe_steps_rect(5, 0, 20, 10)});
    EXPECT_DOUBLE_EQ(polygons_signed_area(two), 200);
}

TEST(UnionOrThicken, TinyAreaThreshold) {
    // 1000 x 1000 units is exactly the threshold: no area.
    EXPECT_FALSE(area_present({safe_steps_rect(0, 0, 1000, 1000)}));
    EXPECT_TRUE(area_present({safe_steps_rect(0, 0, 1000, 1001)}));
    // Holes count negative.
    Polygon hole = safe_steps_rect(0, 0, 1000, 1000);
    hole.orient_clockwise();
    EXPECT_FALSE(area_present({safe_steps_rect(-10, -10, 1010, 1010), hole}));
}

} // namespace
} // namespace Plyvex

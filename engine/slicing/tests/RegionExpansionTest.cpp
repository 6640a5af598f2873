/*
 * Tests how source regions grow into the boundary regions they touch, on rectangles whose results
 * can be worked out by hand. GrowthParams::make turns the reach, the step length and the step
 * limit into a plan; trace_wave_paths finds the seed lines from which growth starts; grow_regions
 * returns the grown polygons, and merge_growth_into_sources joins them to their sources. The ids
 * in the results are indices into the source and boundary vectors passed in.
 */
#include "engine/slicing/RegionExpansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Plyvex {
namespace {

// One millimetre in scaled units, a million to the millimetre; an int32_t coordinate therefore
// ends at about 2147 mm.
constexpr int32_t expansion_mm = 1000000;

ExPolygon expansion_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Counter-clockwise as long as x0 < x1 and y0 < y1.
    return ExPolygon(Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
}

double area_of(const std::vector<RegionGrowth>& growth) {
    double a = 0;
    // The absolute value counts a polygon as positive whatever its direction; overlapping polygons
    // would count twice.
    for (const RegionGrowth& g : growth)
        a += std::abs(g.polygon.signed_area());
    return a;
}

TEST(GrowthPlan, WorkedExamples) {
    struct Case {
        float full;
        float seed, first;
        uint64_t next_count;
        float trim;
    };
    // Millimetres scaled; a step of 0.1 mm and at most 5 steps.
    const std::vector<Case> cases = {
        {1e6f, 50000, 237500, 3, 1100000},
        {0.45e6f, 50000, 200000, 1, 495000},
        {0.4e6f, 80000, 320000, 0, 440000},
        {100, 20, 80, 0, 110},
    };
    // Seed and steps add up to the full reach: 50000 + 237500 * (1 + 3) = 1000000 in the first
    // row, 50000 + 200000 * 2 = 450000 in the second. The last two are single steps, 80000 +
    // 320000 and 20 + 80. The trim margin is 1.1 times the reach.
    for (const Case& c : cases) {
        const GrowthParams p = GrowthParams::make(c.full, 100000, 5);
        EXPECT_FLOAT_EQ(p.seed_offset, c.seed) << c.full;
        EXPECT_FLOAT_EQ(p.first_step, c.first) << c.full;
        EXPECT_FLOAT_EQ(p.next_step, c.first) << c.full;
        EXPECT_EQ(p.next_step_count, c.next_count) << c.full;
        EXPECT_NEAR(p.trim_margin, c.trim, c.trim * 1e-6) << c.full;
        EXPECT_DOUBLE_EQ(p.offset_arc_tolerance, 0.1 / 1e-6);
        EXPECT_DOUBLE_EQ(p.offset_min_edge, double(c.first) * 0.005);
        // Every step is at least four seed offsets long unless the plan is a single step.
        if (p.next_step_count > 0) {
            // The second row sits exactly on this bound: 200000 against 4 * 50000.
            EXPECT_GE(p.first_step, 4 * p.seed_offset);
        }
    }
}

TEST(GrowthPlan, NoGrowthGivesTheEmptyPlanWhichGrowsNothing) {
    const ExPolygons sources = {expansion_rect(0, 0, expansion_mm, expansion_mm)};
    // Shares the source's edge at x = 1 mm, so the empty result comes from the plan and not from a
    // lack of contact.
    const ExPolygons boundary = {expansion_rect(expansion_mm, 0, 3 * expansion_mm, expansion_mm)};
    // NaN is listed because it fails every ordered comparison, so a plain test for full <= 0 would
    // let it pass.
    for (float full : {0.f, -5.f, std::nanf("")}) {
        const GrowthParams p = GrowthParams::make(full, 100000, 5);
        EXPECT_TRUE(p.empty()) << full;
        EXPECT_TRUE(grow_regions(sources, boundary, p).empty()) << full;
    }
    EXPECT_TRUE(GrowthParams::make(1e6f, 0, 5).empty());
}

TEST(RegionExpansion, ASourceGrowsOnlyIntoTheRegionsItTouches) {
    // A 1 mm square between two boundary strips touching its left and right
    // sides, and a far one it does not touch.
    const ExPolygons sources = {expansion_rect(0, 0, expansion_mm, expansion_mm)};
    const ExPolygons boundary = {
        expansion_rect(-5 * expansion_mm, 0, 0, expansion_mm),
        expansion_rect(expansion_mm, 0, 6 * expansion_mm, expansion_mm),
        expansion_rect(0, 10 * expansion_mm, expansion_mm, 11 * expansion_mm)};
    const GrowthParams plan = GrowthParams::make(1e6f, 100000, 5);
    const std::vector<WavePath> waves = trace_wave_paths(sources, boundary, plan.seed_offset, true);
    ASSERT_FALSE(waves.empty());
    for (const WavePath& w : waves) {
        EXPECT_EQ(w.src_id, 0u);
        EXPECT_LT(w.boundary_id, 2u);
    }
    // The first wave belongs to the left strip and the last to the right one, so both were reached
    // and the waves come in boundary order.
    EXPECT_EQ(waves.front().boundary_id, 0u);
    EXPECT_EQ(waves.back().boundary_id, 1u);

    const std::vector<RegionGrowth> growth = grow_regions(sources, boundary, plan);
    ASSERT_FALSE(growth.empty());
    for (const RegionGrowth& g : growth) {
        const BoundingBox box(g.polygon.points);
        const ExPolygon& region = boundary[g.boundary_id];
        const BoundingBox limit(region.contour.points);
        EXPECT_GE(box.min.x, limit.min.x);
        EXPECT_LE(box.max.x, limit.max.x);
        // About 1 mm reached into each strip.
        EXPECT_NEAR(double(box.max.x - box.min.x) / expansion_mm, 1.0, 0.1);
    }
    // Two strips of about 1 x 1 mm.
    EXPECT_NEAR(area_of(growth) / (double(expansion_mm) * expansion_mm), 2.0, 0.15);

    // The merge takes its arguments by non-const reference, so it is given copies.
    ExPolygons merged_sources = sources;
    std::vector<RegionGrowth> to_merge = growth;
    const ExPolygons merged = merge_growth_into_sources(merged_sources, to_merge);
    ASSERT_EQ(merged.size(), 1u);
    // The 1 x 1 mm source plus about 1 x 1 mm in each of the two strips.
    EXPECT_NEAR(merged[0].net_area() / (double(expansion_mm) * expansion_mm), 3.0, 0.15);
}

TEST(RegionExpansion, SourcesInsideOrApartFromTheBoundary) {
    // Inside: the closed seed outline goes to the region holding it and grows
    // all round; apart: nothing, and the merge hands the source back.
    const ExPolygons boundary = {expansion_rect(0, 0, 10 * expansion_mm, 10 * expansion_mm)};
    const ExPolygons sources = {
        expansion_rect(4 * expansion_mm, 4 * expansion_mm, 5 * expansion_mm, 5 * expansion_mm),
        expansion_rect(20 * expansion_mm, 0, 21 * expansion_mm, expansion_mm)};
    const GrowthParams plan = GrowthParams::make(1e6f, 100000, 5);
    const std::vector<WavePath> waves = trace_wave_paths(sources, boundary, plan.seed_offset, true);
    // The second source starts at x = 20 mm, beyond the boundary's end at 10 mm, and yields no
    // wave.
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0].src_id, 0u);
    // A closed seed line repeats its first point at the end.
    EXPECT_EQ(waves[0].path.front(), waves[0].path.back());
    std::vector<RegionGrowth> growth = grow_regions(sources, boundary, plan);
    ASSERT_FALSE(growth.empty());
    const BoundingBox box(growth[0].polygon.points);
    // 1 mm of source plus 1 mm of growth on either side.
    EXPECT_NEAR(double(box.max.x - box.min.x) / expansion_mm, 3.0, 0.1);

    ExPolygons consumed = sources;
    const ExPolygons merged = merge_growth_into_sources(consumed, growth);
    ASSERT_EQ(merged.size(), 2u);
    // The source without growth follows the grown one, its contour unchanged point for point.
    EXPECT_EQ(merged[1].contour.points, sources[1].contour.points);

    EXPECT_TRUE(trace_wave_paths({}, boundary, 1000, true).empty());
    EXPECT_TRUE(trace_wave_paths(sources, {}, 1000, true).empty());
    std::vector<RegionGrowth> none;
    ExPolygons unchanged = sources;
    // With no growth at all, both sources come back.
    EXPECT_EQ(merge_growth_into_sources(unchanged, none).size(), 2u);
}

} // namespace
} // namespace Plyvex

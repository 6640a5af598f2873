#include "engine/fill/InfillHooks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace Plyvex {
namespace {

constexpr int32_t hk_mm = 1000000;

// A 40 mm square far from every test line.
ExPolygon hk_boundary() {
    ExPolygon b;
    b.contour.points = {{-20 * hk_mm, -20 * hk_mm},
                        {20 * hk_mm, -20 * hk_mm},
                        {20 * hk_mm, 20 * hk_mm},
                        {-20 * hk_mm, 20 * hk_mm}};
    return b;
}

Polylines hk_run(Polylines lines, double hook_length = 0, double hook_length_max = 0) {
    return hook_infill_lines(std::move(lines), hk_boundary(), 0.45, hook_length, hook_length_max);
}

TEST(InfillHooks, LimitsAtFortyFiveHundredths) {
    const HookLimits l = hook_limits(0.45);
    EXPECT_FLOAT_EQ(l.line_gap, 364500.f);
    EXPECT_FLOAT_EQ(l.hook_offset, 168750.f);
    EXPECT_NEAR(l.single_min, 967740, 5);
    EXPECT_NEAR(l.single_max, 1332240, 5);
    EXPECT_NEAR(l.double_min, 1024130, 5);
    EXPECT_NEAR(l.double_max, 1388630, 5);
}

TEST(InfillHooks, CollinearPiecesMergeWithin1200Units) {
    // Facing ends 1000 units apart continue each other; 1300 units apart they do not.
    const Polylines merged =
        hk_run({{{0, 0}, {5 * hk_mm, 0}}, {{5 * hk_mm + 1000, 0}, {10 * hk_mm, 0}}});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].points, (Points{{0, 0}, {10 * hk_mm, 0}}));
    const Polylines apart =
        hk_run({{{0, 0}, {5 * hk_mm, 0}}, {{5 * hk_mm + 1300, 0}, {10 * hk_mm, 0}}});
    EXPECT_EQ(apart.size(), 2u);
}

TEST(InfillHooks, ShortStubsAreTrimmedOrDropped) {
    const Polyline base{{0, 0}, {10 * hk_mm, 0}};
    // 1.2 mm with one end on the base: trimmed by 1.155 x 0.16875 mm.
    const Polylines trimmed = hk_run({base, {{5 * hk_mm, 0}, {5 * hk_mm, 1200000}}});
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0], base);
    EXPECT_EQ(trimmed[1].points, (Points{{5 * hk_mm, 194906}, {5 * hk_mm, 1200000}}));
    // 0.9 mm: removed.
    const Polylines dropped = hk_run({base, {{5 * hk_mm, 0}, {5 * hk_mm, 900000}}});
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], base);
}

TEST(InfillHooks, LoneEndGetsAHookAlongTheTouchedLine) {
    const Polyline base{{0, 0}, {10 * hk_mm, 0}};
    const Polyline stem{{5 * hk_mm, 0}, {5 * hk_mm, 3 * hk_mm}};
    const Polylines hooked = hk_run({base, stem}, 1e6, 2e6);
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[1].points,
              (Points{{6 * hk_mm, 364500}, {5 * hk_mm, 364500}, {5 * hk_mm, 3 * hk_mm}}));
    // A hook length below 0.0001 mm draws no hook: the end stays on the line.
    const Polylines plain = hk_run({base, stem}, 50, 2e6);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1], stem);
    // The longest hook length runs up to the boundary, the longer way back.
    const Polylines longest = hk_run({base, stem}, 2147483648., 2e6);
    ASSERT_EQ(longest.size(), 2u);
    EXPECT_EQ(longest[1].points.front(), Point(-20 * hk_mm, 364500));
    // A shallow line never reaches the probe beside the touched line: no
    // crossing to hook from, so its end stays where it is.
    const Polyline shallow{{5 * hk_mm, 0}, {6500000, 150000}};
    const Polylines unhooked = hk_run({base, shallow}, 1e6, 2e6);
    ASSERT_EQ(unhooked.size(), 2u);
    EXPECT_EQ(unhooked[1], shallow);
}

TEST(InfillHooks, HookStopsShortOfAnObstacle) {
    // A line crossing the hook's path 0.5 mm ahead, and the boundary 0.5 mm
    // behind, leave the longer way of 0.5 mm less the clearance.
    const Polyline base{{0, 0}, {10 * hk_mm, 0}};
    const Polyline stem{{5 * hk_mm, 0}, {5 * hk_mm, 3 * hk_mm}};
    const Polyline wall{{5500000, 100000}, {5500000, 900000}};
    const Polylines hooked = hk_run({base, stem, wall}, 1e6, 2e6);
    ASSERT_EQ(hooked.size(), 3u);
    const Points& h = hooked[1].points;
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[1], Point(5 * hk_mm, 364500));
    // Forward: 0.5 mm less the clearance 0.16875 mm; backward is free (1 mm).
    EXPECT_EQ(h[0], Point(4 * hk_mm, 364500));
}

TEST(InfillHooks, NeighbouringEndsBridgeOrHook) {
    const Polyline base{{0, 0}, {20 * hk_mm, 0}};
    const Polyline left{{5 * hk_mm, 0}, {5 * hk_mm, 3 * hk_mm}};
    const Polyline right{{6 * hk_mm, 0}, {6 * hk_mm, 3 * hk_mm}};
    const Polylines bridged = hk_run({base, left, right}, 1e6, 2e6);
    ASSERT_EQ(bridged.size(), 2u);
    EXPECT_EQ(bridged[1].points, (Points{{5 * hk_mm, 3 * hk_mm},
                                         {5 * hk_mm, 364500},
                                         {6 * hk_mm, 364500},
                                         {6 * hk_mm, 3 * hk_mm}}));
    // Crossings farther apart than hook_length_max: two hooks.
    const Polylines hooked = hk_run({base, left, right}, 0.3e6, 0.5e6);
    ASSERT_EQ(hooked.size(), 3u);
    EXPECT_EQ(hooked[1].points.size(), 3u);
    EXPECT_EQ(hooked[2].points.size(), 3u);
}

TEST(InfillHooks, EndsMeetingAtAnAngleJoinThroughTheirMidpoint) {
    const Polylines joined =
        hk_run({{{0, 0}, {5 * hk_mm, 0}}, {{5 * hk_mm + 500, 0}, {5 * hk_mm + 500, 3 * hk_mm}}});
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].points,
              (Points{{0, 0}, {5 * hk_mm + 250, 0}, {5 * hk_mm + 500, 3 * hk_mm}}));
}

TEST(InfillHooks, PolylineWithBothEndsOnOneSideClosesIntoALoop) {
    const Polyline base{{0, 0}, {20 * hk_mm, 0}};
    const Polylines out = hk_run({base,
                                  {{5 * hk_mm, 0}, {5 * hk_mm, 3 * hk_mm}},
                                  {{8 * hk_mm, 0}, {8 * hk_mm, 3 * hk_mm}},
                                  {{5 * hk_mm, 3 * hk_mm}, {8 * hk_mm, 3 * hk_mm}}},
                                 1e6, 5e6);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], base);
    const Points& loop = out[1].points;
    ASSERT_GE(loop.size(), 5u);
    EXPECT_EQ(loop.front(), loop.back());
    EXPECT_TRUE(std::find(loop.begin(), loop.end(), Point(5 * hk_mm, 364500)) != loop.end());
    EXPECT_TRUE(std::find(loop.begin(), loop.end(), Point(8 * hk_mm, 364500)) != loop.end());
}

} // namespace
} // namespace Plyvex

/*
 * Checks each beading strategy alone and the chain the factory builds from them, mostly with exact
 * integer layouts. Most cases wrap a plain distributed strategy of 400000-unit beads in one
 * decorator and compare widths, centres and leftover. Inputs sit at or one unit beside a threshold
 * where the behaviour switches, so a changed comparison or rounding shows up.
 */
#include "engine/walls/arachne/BeadingStrategyFactory.hpp"
#include "engine/walls/arachne/DistributedBeadingStrategy.hpp"
#include "engine/walls/arachne/LimitedBeadingStrategy.hpp"
#include "engine/walls/arachne/OuterWallInsetBeadingStrategy.hpp"
#include "engine/walls/arachne/RedistributeBeadingStrategy.hpp"
#include "engine/walls/arachne/WideningBeadingStrategy.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace Plyvex::Arachne {
namespace {

// In units, a million to the millimetre: 0.4 mm.
constexpr int32_t bead_w = 400000;

BeadingStrategyPtr distributed(int32_t radius = 1) {
    return std::make_unique<DistributedBeadingStrategy>(bead_w, 400000, 0.17f, 0.5, 0.5, radius);
}

int64_t width_sum(const BeadLayout& layout) {
    // The int64_t start value makes accumulate add in 64 bits; a plain 0 would add in int.
    return std::accumulate(layout.widths.begin(), layout.widths.end(), int64_t(0));
}

TEST(BeadingChain, DescribesItsDecoratorsOutermostFirst) {
    BeadingChainParams p;
    p.outer_bead_width = 420000;
    p.inner_bead_width = 450000;
    p.thin_walls = true;
    p.outer_wall_offset = 10000;
    EXPECT_EQ(make_beading_strategy(p)->describe(),
              "LimitedBeadingStrategy+OuterWallOfsetBeadingStrategy+Widening+"
              "RedistributeBeadingStrategy+DistributedBeadingStrategy");
    // Without thin walls and with a zero offset, the widening and outer wall decorators are left
    // out of the chain rather than added with no effect.
    p.thin_walls = false;
    p.outer_wall_offset = 0;
    EXPECT_EQ(make_beading_strategy(p)->describe(),
              "LimitedBeadingStrategy+RedistributeBeadingStrategy+DistributedBeadingStrategy");
}

TEST(DistributedBeading, RadiusOneGivesTheWholeExcessToTheMiddleBead) {
    const BeadLayout layout = distributed()->distribute(3 * bead_w + 30, 3);
    EXPECT_EQ(layout.widths, (std::vector<int32_t>{bead_w, bead_w + 30, bead_w}));
    // The 30 extra units widen the middle bead to 400030, so its centre is 400000 + 200015 and the
    // last one 800030 + 200000.
    EXPECT_EQ(layout.locations, (std::vector<int32_t>{200000, 600015, 1000030}));
    EXPECT_EQ(layout.leftover, 0);
}

// The last bead absorbs every truncation: from three beads on the widths
// sum to T exactly; two beads of T / 2 may leave the odd unit.
TEST(DistributedBeading, WidthsSumToTheThicknessOverRandomCases) {
    // The fixed seed repeats the same cases on every run, so a failure can be reproduced.
    testing_support::SplitMix rng(110);
    for (int radius : {1, 2, 3}) {
        const BeadingStrategyPtr s = distributed(radius);
        for (int i = 0; i < 2000; ++i) {
            const auto n = int32_t(1 + rng.below(12));
            // Twelve full beads need 4800000 units, so the draws include both walls too thin for
            // their count and walls with excess.
            const auto t = int32_t(1 + rng.below(6000000));
            const BeadLayout layout = s->distribute(t, n);
            ASSERT_EQ(layout.widths.size(), size_t(n));
            ASSERT_EQ(layout.locations.size(), size_t(n));
            const int64_t sum = width_sum(layout);
            if (n == 2)
                EXPECT_TRUE(sum == t || sum == t - 1) << "T " << t;
            else
                EXPECT_EQ(sum, t) << "T " << t << " n " << n << " radius " << radius;
            // The thickness test stands in the loop condition: centres are checked for order only
            // when all n beads fit at full width.
            for (size_t k = 1; t >= n * bead_w && k < layout.locations.size(); ++k)
                EXPECT_LE(layout.locations[k - 1], layout.locations[k]);
        }
    }
}

TEST(RedistributeBeading, BelowTheMinimumLineGivesNoBeads) {
    // The smallest line is 0.5 * 420000 = 210000, so 209999 lies one unit below it, and the
    // requested count must make no difference.
    const RedistributeBeadingStrategy s(420000, 0.5, distributed());
    for (int32_t n : {0, 1, 2, 3, 5}) {
        const BeadLayout layout = s.distribute(209999, n);
        EXPECT_TRUE(layout.widths.empty()) << n;
        EXPECT_EQ(layout.leftover, 209999);
    }
    EXPECT_EQ(s.idealBeadCount(209999), 0);
    // Outer beads keep their width, the parent fills the inside.
    const BeadLayout four = s.distribute(2 * 420000 + 2 * bead_w, 4);
    // Of the 1640000 units the outer beads take 840000; the remaining 800000 give the parent two
    // full beads.
    EXPECT_EQ(four.widths, (std::vector<int32_t>{420000, bead_w, bead_w, 420000}));
    EXPECT_EQ(four.leftover, 0);
}

TEST(WideningBeading, ThinWallsGetOneBeadOfAtLeastTheMinimumWidth) {
    const WideningBeadingStrategy s(distributed(), 100000, 340000);
    // The lower limit itself, a value between, and one unit below the bead width. The first two
    // are widened to 340000, the last keeps 399999. Asking for 7 beads shows that the count is
    // ignored here.
    for (int32_t t : {100000, 250000, 399999}) {
        const BeadLayout layout = s.distribute(t, 7);
        ASSERT_EQ(layout.widths.size(), 1u) << t;
        EXPECT_EQ(layout.widths[0], std::max(t, 340000));
        EXPECT_EQ(layout.locations[0], t / 2);
        EXPECT_EQ(layout.leftover, 0);
        EXPECT_EQ(s.idealBeadCount(t), 1);
    }
    EXPECT_TRUE(s.distribute(99999, 1).widths.empty());
    EXPECT_EQ(s.idealBeadCount(99999), 0);
    EXPECT_EQ(s.extraTransitionThicknesses(1).front(), 340000);
}

TEST(OuterWallInsetBeading, NeverMovesTheOuterBeadPastTheMiddle) {
    const OuterWallInsetBeadingStrategy s(300000, distributed());
    const BeadLayout two = s.distribute(2 * bead_w, 2);
    // Moving the centre from 200000 by 300000 would reach 500000, past the middle at 400000, so it
    // stops there.
    EXPECT_EQ(two.locations[0], bead_w);
    const BeadLayout four = s.distribute(4 * bead_w, 4);
    // Here the middle is at 800000, so the full inset applies and the centre lands on 500000.
    EXPECT_EQ(four.locations[0], bead_w / 2 + 300000);
    const BeadLayout one = s.distribute(bead_w, 1);
    // A single bead is already centred and must not move.
    EXPECT_EQ(one.locations[0], bead_w / 2);
}

TEST(LimitedBeading, MarksTheGapInTheMiddleWithZeroWidthBeads) {
    const LimitedBeadingStrategy s(4, distributed());
    const BeadLayout four = s.distribute(4 * bead_w, 4);
    // At exactly the limit, a single zero-width marker sits at half the thickness, 800000.
    EXPECT_EQ(four.widths, (std::vector<int32_t>{bead_w, bead_w, 0, bead_w, bead_w}));
    EXPECT_EQ(four.locations, (std::vector<int32_t>{200000, 600000, 800000, 1000000, 1400000}));

    const int32_t t = 3000000;
    const BeadLayout five = s.distribute(t, 5);
    // Above the limit only four real beads remain. Two markers sit on the inner edges of the
    // innermost beads, at 600000 + 200000 and its mirror 2200000, and the 1400000 units between
    // them are leftover.
    EXPECT_EQ(five.widths, (std::vector<int32_t>{bead_w, bead_w, 0, 0, bead_w, bead_w}));
    EXPECT_EQ(five.locations,
              (std::vector<int32_t>{200000, 600000, 800000, t - 800000, t - 600000, t - 200000}));
    EXPECT_EQ(five.thickness, t);
    EXPECT_EQ(five.leftover, t - 4 * bead_w);

    // Five, one above the limit, stands for every larger count: its ideal and transition
    // thicknesses are set far beyond a real wall, and a wall 100 beads thick still reports 5. The
    // step from four to five comes 10000 units before five full beads, at 1990000.
    EXPECT_EQ(s.idealThickness(5), 1000000000);
    EXPECT_EQ(s.transitionThickness(4), 5 * bead_w - 10000);
    EXPECT_EQ(s.transitionThickness(5), 900000000);
    EXPECT_EQ(s.idealBeadCount(100 * bead_w), 5);
}

// Fewer than two beads a side, or a parent that lays a different count,
// falls back to the parent's layout instead of indexing out of range.
TEST(LimitedBeading, FallsBackToTheParentWhereTheMarkersDoNotFit) {
    for (int32_t max : {0, 1}) {
        const LimitedBeadingStrategy s(max, distributed());
        const BeadLayout layout = s.distribute(3 * bead_w, 3);
        EXPECT_EQ(layout.widths.size(), 3u) << max;
        // The fallback keeps all three parent beads, although that exceeds the limit.
        EXPECT_EQ(width_sum(layout), 3 * bead_w);
    }
    // The widening parent lays nothing at 50000, below its 100000 minimum, whatever count it is
    // asked for. Indexing that empty layout by the requested count would run out of range.
    const LimitedBeadingStrategy over_thin(
        4, std::make_unique<WideningBeadingStrategy>(
               std::make_unique<RedistributeBeadingStrategy>(420000, 0.5, distributed()), 100000,
               340000));
    EXPECT_NO_THROW(over_thin.distribute(50000, 9));
}

TEST(BeadingStrategy, TransitionLengthFromNoBeadIsAlwaysTenMicrons) {
    // The configured length, even 0 or 5 mm, affects only transitions that start from at least one
    // bead.
    for (int32_t length : {0, 400000, 5000000}) {
        const DistributedBeadingStrategy s(bead_w, length, 0.17f, 0.5, 0.5, 1);
        EXPECT_EQ(s.transitionLength(0), 10000);
        EXPECT_EQ(s.transitionLength(1), length);
    }
}

TEST(BeadingStrategy, NonPositiveBeadWidthLaysNoBeads) {
    for (int32_t width : {0, -5}) {
        const DistributedBeadingStrategy s(width, 400000, 0.17f, 0.5, 0.5, 1);
        EXPECT_EQ(s.idealBeadCount(1000000), 0);
        // Dividing by a zero width would give infinity or NaN, which this check rejects.
        EXPECT_TRUE(std::isfinite(s.transitionAnchor(1)));
    }
}

} // namespace
} // namespace Plyvex::Arachne

#include "engine/geometry/order/FlipAwareChaining.hpp"
#include "engine/geometry/order/NearestEndChaining.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

struct Item {
    Point first;
    Point second;
    bool reversible = true;
};

ChainSteps chain(const std::vector<Item>& items, std::optional<Point> start = std::nullopt) {
    return chain_nearest_ends(
        items.size(),
        [&](size_t i, bool first) { return first ? items[i].first : items[i].second; },
        [&](size_t i) { return items[i].reversible; }, start);
}

ChainSteps flip_chain(const std::vector<Item>& items, std::optional<Point> start = std::nullopt) {
    Points ends;
    for (const Item& it : items) {
        ends.push_back(it.first);
        ends.push_back(it.second);
    }
    return flip_aware_chain_end_points(ends, start);
}

TEST(NearestEndChaining, SingleItem) {
    EXPECT_TRUE(chain({}).empty());
    EXPECT_EQ(chain({{{5, 5}, {0, 0}}}), (ChainSteps{{0, false}}));
    struct Case {
        Point first;
        bool reversible;
        bool reversed;
    };
    // Differences below 0.01 mm count as zero, and the first end must be
    // farther by more than 1 in those coarse units.
    for (const Case& c : {Case{{1000000, 0}, true, true}, Case{{5000, 0}, true, false},
                          Case{{1000000, 0}, false, false}, Case{{20000, 0}, true, true},
                          Case{{10000, 0}, true, false}})
        EXPECT_EQ(chain({{c.first, {0, 0}, c.reversible}}, Point{0, 0}),
                  (ChainSteps{{0, c.reversed}}))
            << c.first.x;
}

TEST(NearestEndChaining, EqualDistancesFollowTheTreeAndQueueTieRules) {
    // Points at x = 0, 30, 10, 20: every candidate key is 100, so the order
    // comes from the queue's equal-key swaps and the tree's later-wins rule.
    std::vector<Item> pts;
    for (int x : {0, 30, 10, 20})
        pts.push_back({{x, 0}, {x, 0}});
    EXPECT_EQ(chain(pts), (ChainSteps{{1, false}, {3, true}, {2, false}, {0, false}}));
}

TEST(NearestEndChaining, ReversalRule) {
    // The greedy pass joins A's end to B's end; neither walk can enter the
    // other item at its end, so the fallback walk runs from end point 0.
    const std::vector<Item> stuck{{{0, 0}, {10, 0}, false}, {{30, 0}, {20, 0}, false}};
    EXPECT_EQ(chain(stuck), (ChainSteps{{0, false}, {1, false}}));

    // A start next to a non-reversible item's end still enters it at its first point.
    const std::vector<Item> anchored{{{0, 0}, {100, 0}, false}, {{1000, 0}, {1100, 0}, true}};
    EXPECT_EQ(chain(anchored, Point{99, 0}), (ChainSteps{{0, false}, {1, false}}));

    // A reversible item is entered at whichever end is nearest to the start.
    const std::vector<Item> free{{{0, 0}, {100, 0}, true}, {{1000, 0}, {1100, 0}, true}};
    EXPECT_EQ(chain(free, Point{1200, 0}), (ChainSteps{{1, true}, {0, true}}));
}

TEST(FlipAwareChaining, GoldenOrders) {
    EXPECT_TRUE(flip_chain({}).empty());
    const std::vector<Item> one{{{0, 0}, {10, 0}}};
    EXPECT_EQ(flip_chain(one), (ChainSteps{{0, false}}));
    EXPECT_EQ(flip_chain(one, Point{12, 0}), (ChainSteps{{0, true}}));

    // The queue's tie rule puts B's first point on top; B's last point comes
    // out of the queue first at the end.
    const std::vector<Item> two{{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}};
    EXPECT_EQ(flip_chain(two), (ChainSteps{{1, true}, {0, true}}));
    EXPECT_EQ(flip_chain(two, Point{-5, 0}), (ChainSteps{{0, false}, {1, false}}));
}

TEST(FlipAwareChaining, ExhaustedBudgetStillOrdersEveryPolylineOnce) {
    // With this start, an end point joined inside the start's chain keeps
    // coming back to the top of the queue until the iteration budget is
    // spent; the chains built so far are then ordered by nearest ends.
    const std::vector<Item> lines{{{4, 1}, {6, 10}}, {{10, 6}, {9, 2}}, {{5, 1}, {9, 10}}};
    EXPECT_EQ(flip_chain(lines, Point{6, 4}), (ChainSteps{{2, false}, {0, true}, {1, true}}));
}

TEST(FlipAwareChaining, FlipsAChainWhenThatIsCheaper) {
    // Parallel zig-zag lines all drawn left to right: a good order alternates
    // directions, which the chaining reaches by flipping joined chains.
    std::vector<Item> lines;
    for (int i = 0; i < 6; ++i)
        lines.push_back({{0, i * 10}, {1000, i * 10}});
    const ChainSteps steps = flip_chain(lines);
    ASSERT_EQ(steps.size(), lines.size());
    double travel = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
        const Item& a = lines[steps[i - 1].index];
        const Item& b = lines[steps[i].index];
        const Point exit = steps[i - 1].reversed ? a.first : a.second;
        const Point entry = steps[i].reversed ? b.second : b.first;
        travel += distance(exit, entry);
    }
    EXPECT_DOUBLE_EQ(travel, 50.0);
}

} // namespace
} // namespace Plyvex

namespace Plyvex {
namespace {

std::vector<Item> random_items(SplitMix& rng, size_t n, uint32_t range) {
    std::vector<Item> items(n);
    for (Item& it : items) {
        it.first = {int32_t(rng.below(range)), int32_t(rng.below(range))};
        // Some items are single points, some share end points with others.
        it.second = rng.below(4) == 0 ? it.first
                                      : Point{int32_t(rng.below(range)), int32_t(rng.below(range))};
        it.reversible = rng.below(3) != 0;
    }
    return items;
}

void expect_each_once(const ChainSteps& steps, size_t n) {
    ASSERT_EQ(steps.size(), n);
    std::vector<int> seen(n, 0);
    for (const ChainStep& s : steps) {
        ASSERT_LT(s.index, n);
        ++seen[s.index];
    }
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(seen[i], 1) << "item " << i;
}

TEST(Chaining, RandomInputsGiveEveryItemOnceAndHonourTheReversalRule) {
    SplitMix rng(20261214);
    for (int round = 0; round < 400; ++round) {
        const size_t n = 1 + rng.below(round < 200 ? 12 : 150);
        // Tiny ranges make many coincident end points and equal distances.
        const uint32_t range = round % 4 == 0 ? 4 : 100000;
        const std::vector<Item> items = random_items(rng, n, range);
        std::optional<Point> start;
        if (round % 2 == 1)
            start = Point{int32_t(rng.below(range)), int32_t(rng.below(range))};
        SCOPED_TRACE(round);

        const ChainSteps steps = chain(items, start);
        expect_each_once(steps, n);
        for (const ChainStep& s : steps)
            EXPECT_TRUE(!s.reversed || items[s.index].reversible) << "item " << s.index;

        expect_each_once(flip_chain(items, start), n);
    }
}

} // namespace
} // namespace Plyvex

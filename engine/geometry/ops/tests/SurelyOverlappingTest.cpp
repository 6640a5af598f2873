/*
 * Tests a shortcut that tells from the parts left by a difference whether region and clip overlap,
 * sparing the intersection. The shortcut may leave a real overlap unsettled but must not claim one
 * that the intersection lacks. Chosen cases fix the answer on both sides of that line, and random
 * rectangles then check the one-sided promise in bulk.
 */
#include "engine/geometry/ops/SurelyOverlapping.hpp"

#include "engine/geometry/ops/BooleanFamilies.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

// Whether the difference's parts settle an overlap that intersecting finds.
::testing::AssertionResult overlap_answer(const ExPolygon& region, const Polygons& clip,
                                          bool expected) {
    const bool surely = surely_overlapping(region, clip_diff_expolygons(region, clip));
    const bool shared = !clip_intersect(region, clip).empty();
    // Tested before the expected answer, so that a false claim is reported as such even if a
    // case's expectation were wrong.
    if (surely && !shared)
        return ::testing::AssertionFailure() << "settled an overlap the intersection lacks";
    if (surely != expected)
        return ::testing::AssertionFailure() << "answered " << surely;
    return ::testing::AssertionSuccess();
}

TEST(SurelyOverlapping, SettlesOnlyOverlapsTheIntersectionFinds) {
    struct Case {
        std::string name;
        ExPolygon region;
        Polygons clip;
        bool surely;
    };
    const ExPolygon square(rectangle(0, 0, 10000000, 10000000));
    // The hole takes the middle from 3000000 to 7000000, leaving a frame 3000000 wide. A clip that
    // fills just the hole shares no area with it, while one from 2000000 to 8000000 covers a band
    // 1000000 wide.
    const ExPolygon framed(rectangle(0, 0, 10000000, 10000000),
                           {clockwise(rectangle(3000000, 3000000, 7000000, 7000000))});
    // The sliver is the one row where an overlap exists and false is still expected: it is 2 units
    // by 10000000.
    const std::vector<Case> cases = {
        {"half covered", square, {rectangle(5000000, -1000000, 12000000, 11000000)}, true},
        {"apart", square, {rectangle(20000000, 0, 30000000, 10000000)}, false},
        {"edge to edge", square, {rectangle(10000000, 0, 20000000, 10000000)}, false},
        // Two units deep along a side: shared, but too thin to tell from rounding.
        {"sliver along a side", square, {rectangle(9999998, 0, 20000000, 10000000)}, false},
        {"clip filling the hole only",
         framed,
         {rectangle(3000000, 3000000, 7000000, 7000000)},
         false},
        {"clip over the hole and beyond",
         framed,
         {rectangle(2000000, 2000000, 8000000, 8000000)},
         true},
        {"region in the clip's hole",
         square,
         {rectangle(-5000000, -5000000, 15000000, 15000000),
          clockwise(rectangle(-1000000, -1000000, 11000000, 11000000))},
         false},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(overlap_answer(c.region, c.clip, c.surely)) << c.name;
}

// Squares cut by random rectangles, some a few units deep: whatever it
// settles, the intersection finds.
TEST(SurelyOverlapping, NeverSettlesWhatTheIntersectionLacks) {
    // A fixed seed gives the same rectangles in each run, so a reported case number can be found
    // again.
    testing_support::SplitMix random(7);
    const ExPolygon square(rectangle(0, 0, 1000000, 1000000));
    size_t settled = 0;
    for (int k = 0; k < 200; ++k) {
        // Starts range from slightly left of the square to slightly past its right side at
        // 1000000. As the clip is 2000000 wide it always reaches beyond that side, and late starts
        // leave overlaps a few units deep.
        const auto x0 = int32_t(random.below(1000020)) - 10;
        const auto y0 = int32_t(random.below(1200000)) - 100000;
        // The added 1 keeps the height above zero. Some of these rectangles lie wholly above or
        // below the square and miss it.
        const Polygons clip{
            rectangle(x0, y0, x0 + 2000000, y0 + int32_t(random.below(400000)) + 1)};
        const bool surely = surely_overlapping(square, clip_diff_expolygons(square, clip));
        settled += surely ? 1 : 0;
        // An unsettled answer is not checked, because it is allowed whether or not the shapes
        // overlap.
        if (surely) {
            EXPECT_FALSE(clip_intersect(square, clip).empty()) << "case " << k;
        }
    }
    // Without this a function that always answered false would pass. More than a quarter of the
    // 200 cases must be settled.
    EXPECT_GT(settled, 50u);
}

} // namespace
} // namespace Plyvex

/*
 * Tests polylines that carry widths, where points, widths and end flags must stay in step through
 * every change. Each segment owns two widths, one for its start and one for its end, so n points
 * need 2 * (n - 1) of them. The tests cover splitting into lines, reversal, rotation of closed
 * chains, appending by move and ordering.
 */
#include "engine/geometry/ThickPolyline.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::thick_chain;

TEST(ThickPolyline, ThickLinesAndReversal) {
    ThickPolyline t = thick_chain({{0, 0}, {10, 0}, {10, 10}}, {1, 2, 3, 4}, {true, false});
    // Widths are taken in pairs: segment 0 gets 1 and 2, segment 1 gets 3 and 4. The shared point
    // may thus have two widths, and three widths for two segments are refused.
    EXPECT_EQ(t.thicklines(), (ThickLines{{{0, 0}, {10, 0}, 1, 2}, {{10, 0}, {10, 10}, 3, 4}}));
    EXPECT_TRUE(thick_chain({{5, 5}}, {}).thicklines().empty());
    EXPECT_THROW(thick_chain({{0, 0}, {10, 0}, {10, 10}}, {1, 2, 3}).thicklines(), InvalidArgument);

    t.reverse();
    EXPECT_EQ(t.points, (Points{{10, 10}, {10, 0}, {0, 0}}));
    EXPECT_EQ(t.width, (std::vector<double>{4, 3, 2, 1}));
    EXPECT_EQ(t.endpoints, std::make_pair(false, true));
}

TEST(ThickPolyline, StartAtIndexRotatesOnlyClosedChainsWithMatchingEndWidths) {
    const Points closed = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    const std::vector<double> widths = {7, 1, 2, 3, 4, 7};
    ThickPolyline t = thick_chain(closed, widths);
    t.start_at_index(1);
    EXPECT_EQ(t.points, (Points{{10, 0}, {10, 10}, {0, 0}, {10, 0}}));
    // The width pairs (7, 1), (2, 3), (4, 7) rotate with their segments, so the old first pair
    // moves to the end. The repeated closing point is replaced by the new start.
    EXPECT_EQ(t.width, (std::vector<double>{2, 3, 4, 7, 7, 1}));

    struct Case {
        const char* name;
        ThickPolyline t;
        int32_t index;
    };
    // Each of these must leave the chain untouched rather than fail. Index 3 is the repeat of the
    // first point, so starting there changes nothing.
    const Case unchanged[] = {
        {"index 0", thick_chain(closed, widths), 0},
        {"last index", thick_chain(closed, widths), 3},
        {"past the end", thick_chain(closed, widths), 9},
        {"negative", thick_chain(closed, widths), -1},
        {"end widths differ", thick_chain(closed, {7, 1, 2, 3, 4, 8}), 1},
        {"open", thick_chain({{0, 0}, {10, 0}, {10, 10}, {0, 5}}, widths), 1},
        {"widths missing", thick_chain(closed, {}), 1},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        ThickPolyline after = c.t;
        after.start_at_index(c.index);
        EXPECT_EQ(after.points, c.t.points);
        EXPECT_EQ(after.width, c.t.width);
    }
}

TEST(ThickPolyline, AppendMovingEmptiesTheSource) {
    ThickPolylines dst;
    ThickPolylines src = {thick_chain({{0, 0}, {1, 0}}, {1, 1}),
                          thick_chain({{5, 0}, {6, 0}}, {2, 2})};
    append_thick_polylines_moving(dst, std::move(src));
    ASSERT_EQ(dst.size(), 2u);
    EXPECT_TRUE(src.empty());

    ThickPolylines more = {thick_chain({{9, 0}, {9, 9}}, {3, 4}, {true, true})};
    append_thick_polylines_moving(dst, std::move(more));
    ASSERT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst[2].width, (std::vector<double>{3, 4}));
    EXPECT_EQ(dst[2].endpoints, std::make_pair(true, true));
    EXPECT_TRUE(more.empty());

    append_thick_polylines_moving(dst, ThickPolylines{});
    EXPECT_EQ(dst.size(), 3u);
    // Appending a list to itself must neither double it nor empty it, although a source is
    // otherwise cleared.
    append_thick_polylines_moving(dst, std::move(dst));
    EXPECT_EQ(dst.size(), 3u);
}

TEST(ThickPolyline, ChainingOrdersByFirstPointsWithoutReversing) {
    ThickPolylines list = {thick_chain({{0, 0}, {0, 10}}, {1, 2}),
                           thick_chain({{100, 0}, {100, 10}}, {5, 6}),
                           thick_chain({{50, 10}, {50, 0}}, {3, 4}, {true, false})};
    // By first points the x order is 0, 50, 100, so the entry given last has to move to the
    // middle.
    chain_thick_polylines(list);
    ASSERT_EQ(list.size(), 3u);
    // The middle entry stays between the outer two, whichever end starts.
    EXPECT_EQ(std::min(list[0].points.front().x, list[2].points.front().x), 0);
    EXPECT_EQ(std::max(list[0].points.front().x, list[2].points.front().x), 100);
    // Reversing this entry would put (50, 0) first and swap its widths and end flags.
    EXPECT_EQ(list[1].points, (Points{{50, 10}, {50, 0}}));
    EXPECT_EQ(list[1].width, (std::vector<double>{3, 4}));
    EXPECT_EQ(list[1].endpoints, std::make_pair(true, false));
    ThickPolylines empty;
    chain_thick_polylines(empty);
    EXPECT_TRUE(empty.empty());
}

} // namespace
} // namespace Plyvex

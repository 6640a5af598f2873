/*
 * Checks the gap fill memo from outside, by counting how often its maker runs and comparing the
 * shared pointers it returns. Each request passes through a wrapper that hands the parts of an
 * input to the memo, along with a maker that builds recognisable lines. A hit must return the
 * earlier pointer and leave the count alone, while a miss must raise it by one.
 */
#include "engine/fill/GapFillMemo.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Plyvex {
namespace {

using test::rectangle_at;
using testing_support::mm;

struct Input {
    Polygons covered;
    ExPolygons no_overlap;
    int32_t spacing;
    double shortest;
};

// Lines that tell the inputs apart: one per covered ring, its start and
// the spacing as width.
ThickPolylines lines_of(const Input& input) {
    ThickPolylines lines;
    for (const Polygon& ring : input.covered) {
        ThickPolyline& line = lines.emplace_back();
        line.points = {ring.points.front(), ring.points.back()};
        line.width = {double(input.spacing), double(input.spacing)};
    }
    return lines;
}

struct Memo {
    GapFillMemo memo;
    int made = 0;
    std::shared_ptr<const ThickPolylines> get(Input input) {
        // The rings are moved into the call below, so the maker needs this copy to compare against
        // and build from.
        Input copy = input;
        return memo.find_or_make(std::move(input.covered), input.no_overlap, input.spacing,
                                 input.shortest, [&](const Polygons& covered) {
                                     ++made;
                                     EXPECT_EQ(covered, copy.covered);
                                     return lines_of(copy);
                                 });
    }
};

// A repeated input shares the lines first made; an input differing in any
// part, the sign of a zero length included, gets lines of its own.
TEST(GapFillMemo, SharesOnlyLinesOfIdenticalInputs) {
    const Polygons covered = {rectangle_at(0, 0, 10 * mm, mm).contour,
                              rectangle_at(0, 2 * mm, 10 * mm, mm).contour};
    const ExPolygons no_overlap = {rectangle_at(0, 0, 10 * mm, 3 * mm)};
    const Input first{covered, no_overlap, 450000, 0.};
    Polygons moved_ring = covered;
    moved_ring[1].points[2].y += 1;
    ExPolygons moved_outline = no_overlap;
    moved_outline[0].contour.points[0].x -= 1;
    // -0. == 0. holds, so comparing the shortest lengths with == alone would wrongly share lines
    // between those two inputs.
    const Input others[] = {
        {moved_ring, no_overlap, 450000, 0.},
        {{covered[0]}, no_overlap, 450000, 0.},
        {covered, moved_outline, 450000, 0.},
        {covered, {}, 450000, 0.},
        {covered, no_overlap, 450001, 0.},
        {covered, no_overlap, 450000, -0.},
        {covered, no_overlap, 450000, -std::numeric_limits<double>::infinity()},
    };
    Memo memo;
    const auto made = memo.get(first);
    EXPECT_EQ(memo.made, 1);
    EXPECT_EQ(memo.get(first), made);
    EXPECT_EQ(memo.made, 1);
    for (const Input& other : others) {
        const int before = memo.made;
        const auto lines = memo.get(other);
        EXPECT_EQ(memo.made, before + 1);
        // Compares addresses, not contents: a changed outline or shortest length yields equal
        // lines. Holding made keeps its address from being reused.
        EXPECT_NE(lines, made);
        EXPECT_EQ(lines->size(), other.covered.size());
        EXPECT_EQ(lines->front().width.front(), double(other.spacing));
    }
    ASSERT_EQ(made->size(), 2u);
    EXPECT_EQ(made->back().points.front(), covered[1].points.front());
}

// The oldest input goes once the memo is full, and an input past the point
// limit is never stored.
TEST(GapFillMemo, DropsTheOldestAndSkipsHugeInputs) {
    Memo memo;
    const Polygons covered = {rectangle_at(0, 0, mm, mm).contour};
    const auto oldest = memo.get({covered, {}, 1, 0.});
    // Spacings 2 to stored_count join spacing 1, which fills the memo exactly without dropping
    // anything.
    for (size_t i = 1; i < GapFillMemo::stored_count; ++i)
        memo.get({covered, {}, int32_t(i + 1), 0.});
    EXPECT_EQ(memo.get({covered, {}, 1, 0.}), oldest);
    // One input too many. Spacing 1 was requested just before, yet it is the one to go: age counts
    // from storing, not from last use.
    memo.get({covered, {}, int32_t(GapFillMemo::stored_count + 1), 0.});
    EXPECT_NE(memo.get({covered, {}, 1, 0.}), oldest);

    Polygon ring;
    // The <= gives stored_points_max + 1 points, one past the limit.
    for (size_t i = 0; i <= GapFillMemo::stored_points_max; ++i)
        ring.points.emplace_back(int32_t(i) * 1000, int32_t(i % 2) * 500);
    const Input huge{{ring}, {}, 1, 0.};
    const int before = memo.made;
    memo.get(huge);
    memo.get(huge);
    // Both calls ran the maker, so the first left nothing to find.
    EXPECT_EQ(memo.made, before + 2);
}

} // namespace
} // namespace Plyvex

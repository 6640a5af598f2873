/*
 * Checks offsetting of closed outlines with one distance per vertex: first the raw mitered path,
 * then the path after the frame union, then whole regions with holes. A raw inward path folds over
 * itself at the corners, so the shape can only be compared once the union has removed the loops.
 * Squares and rectangles keep the expected coordinates plain sums, such as 1000 - 100 = 900.
 */
#include "engine/geometry/ops/VariableOffset.hpp"

#include "engine/utils/Exception.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

using ClipperLib::FillRule;
using ClipperLib::Path;
using ClipperLib::Paths;

using test::same_ring;

// Takes counter-clockwise outlines. The negative fill rule goes with the folded inward path, and
// the first test checks that the result has positive area again.
Paths shrink_contour(const Points& outline, const std::vector<float>& d) {
    return union_in_frame(mitered_offset_per_vertex(outline, d, 2), FillRule::Negative, true);
}

TEST(MiteredOffsetPerVertex, InwardCornersFoldAndTheFrameUnionRemovesTheLoops) {
    const std::vector<float> d(4, -100.f);
    const Path raw = mitered_offset_per_vertex(test::square_1000.points, d, 2);
    // Each of the four corners gives three points, 4 * 3 = 12, so corner 1 takes positions 3 to 5.
    ASSERT_EQ(raw.size(), 12u);
    // The corner (1000,0): incoming edge moved in, the vertex, outgoing edge moved in.
    EXPECT_EQ(Path(raw.begin() + 3, raw.begin() + 6), (Path{{1000, 100}, {1000, 0}, {900, 0}}));

    const Paths shrunk = shrink_contour(test::square_1000.points, d);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_TRUE(same_ring(shrunk[0], Path{{100, 100}, {900, 100}, {900, 900}, {100, 900}}));
    EXPECT_GT(ClipperLib::path_signed_area(shrunk[0]), 0);
}

TEST(MiteredOffsetPerVertex, ZeroDistanceGivesTheOutlineBack) {
    const Paths same = shrink_contour(test::square_1000.points, std::vector<float>(4, 0.f));
    ASSERT_EQ(same.size(), 1u);
    EXPECT_TRUE(same_ring(same[0], test::square_1000.points));
}

TEST(MiteredOffsetPerVertex, DistancesApplyPerVertex) {
    // Only the right edge's two ends move in: the right side lands at x = 800.
    const Paths shrunk = shrink_contour(test::square_1000.points, {0.f, -200.f, -200.f, 0.f});
    ASSERT_EQ(shrunk.size(), 1u);
    // The top and bottom edges have different distances at their two ends, so only the x extent is
    // compared, not the corners.
    const auto [lo, hi] =
        std::minmax_element(shrunk[0].begin(), shrunk[0].end(),
                            [](const Point& a, const Point& b) { return a.x < b.x; });
    EXPECT_EQ(lo->x, 0);
    EXPECT_EQ(hi->x, 800);
}

TEST(MiteredOffsetPerVertex, RepeatedPointsAreSkippedWithTheirDistances) {
    const Points repeated{{0, 0}, {0, 0}, {1000, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    // The distances of the repeats would pull the shape elsewhere if read.
    const std::vector<float> d{-100, -500, -100, -500, -100, -100, -500};
    // Positions 1 and 3 repeat the point before them and position 6 repeats the first point. What
    // remains is the square with -100 at each of its four corners.
    EXPECT_EQ(shrink_contour(repeated, d),
              shrink_contour(test::square_1000.points, std::vector<float>(4, -100.f)));
}

TEST(MiteredOffsetPerVertex, DegenerateInputGivesNothingAndShortListsThrow) {
    EXPECT_TRUE(mitered_offset_per_vertex({}, {}, 2).empty());
    EXPECT_TRUE(mitered_offset_per_vertex({{5, 5}, {5, 5}, {5, 5}}, {-1, -1, -1}, 2).empty());
    // Two distinct points enclose no area, so they give nothing, just like one repeated point.
    EXPECT_TRUE(mitered_offset_per_vertex({{0, 0}, {10, 0}}, {-1, -1}, 2).empty());
    EXPECT_TRUE(union_in_frame({}, FillRule::Negative, true).empty());
    // The square has four vertices, so two and three distances are both too few, even when just
    // the last one is absent.
    EXPECT_THROW(mitered_offset_per_vertex(test::square_1000.points, {-100, -100}, 2),
                 InvalidArgument);
    EXPECT_THROW(mitered_offset_per_vertex(test::square_1000.points, {-100, -100, -100}, 2),
                 InvalidArgument);
}

double net_area(const ExPolygons& regions) {
    double a = 0;
    for (const ExPolygon& r : regions)
        a += r.net_area();
    return a;
}

TEST(OffsetInwardPerVertex, ContourShrinksHolesGrowUntilTheShapeSplits) {
    // Builds the lists in the order the call expects: the contour's first, then one per hole, each
    // with one entry per point.
    const auto lists = [](const ExPolygon& r, float d) {
        std::vector<std::vector<float>> out{std::vector<float>(r.contour.points.size(), d)};
        for (const Polygon& h : r.holes)
            out.emplace_back(h.points.size(), d);
        return out;
    };
    const ExPolygon plain(rectangle(0, 0, 1000, 1000));
    const ExPolygons shrunk = offset_inward_per_vertex(plain, lists(plain, -100), 2);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_TRUE(same_ring(shrunk[0].contour.points, rectangle(100, 100, 900, 900).points));

    // The hole runs clockwise, so the same negative distance that shrinks the contour widens the
    // hole from 300..700 to 200..800.
    const ExPolygon ring(rectangle(0, 0, 1000, 1000), {clockwise(rectangle(300, 300, 700, 700))});
    const ExPolygons grown_hole = offset_inward_per_vertex(ring, lists(ring, -100), 2);
    ASSERT_EQ(grown_hole.size(), 1u);
    ASSERT_EQ(grown_hole[0].holes.size(), 1u);
    EXPECT_TRUE(same_ring(grown_hole[0].contour.points, rectangle(100, 100, 900, 900).points));
    EXPECT_TRUE(
        same_ring(grown_hole[0].holes[0].points, clockwise(rectangle(200, 200, 800, 800)).points));

    // The grown hole cuts through the shrunk contour on both sides.
    const ExPolygon wide(rectangle(0, 0, 1000, 1000), {clockwise(rectangle(150, 300, 850, 700))});
    // The hole grows to x 50..950 and y 200..800, wider than the contour's x 100..900. Only the
    // strips y 100..200 and y 800..900 remain, each 800 by 100.
    const ExPolygons split = offset_inward_per_vertex(wide, lists(wide, -100), 2);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_DOUBLE_EQ(net_area(split), 2 * 800.0 * 100.0);

    // Half the width is 500, so moving in by 600 leaves nothing, which is an empty result and not
    // an error.
    EXPECT_TRUE(offset_inward_per_vertex(plain, lists(plain, -600), 2).empty());
    EXPECT_THROW(offset_inward_per_vertex(ring, {std::vector<float>(4, -100.f)}, 2),
                 InvalidArgument);
}

TEST(UnionInFrame, PositiveRuleKeepsWhatTheCounterClockwiseFrameLeaves) {
    // Under the positive rule the frame runs counter-clockwise: a clockwise
    // path is left as the frame's hole, and only the frame is removed.
    const Path cw{{0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}};
    const Paths out = union_in_frame(cw, FillRule::Positive, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(same_ring(out[0], cw));
}

} // namespace
} // namespace Plyvex

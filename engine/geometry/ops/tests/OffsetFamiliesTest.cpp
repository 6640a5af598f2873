/*
 * Checks offsetting of closed outlines, regions with holes and open paths on small integer shapes
 * whose results can be worked out by hand. Single offsets come first, then grow-and-shrink pairs
 * that close gaps or cut off spikes, and last the path-list building blocks, compared across the
 * container forms they accept. Where the exact shape matters a result goes through same_ring,
 * elsewhere the number of outlines is enough. The expected rectangles rely on corners staying
 * square under the joins used.
 */
#include "engine/geometry/ops/OffsetFamilies.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;
using test::same_ring;

using test::square_1000;

TEST(OffsetPolygons, GrowShrinkAndVanish) {
    struct Case {
        const char* name;
        Polygon input;
        float delta;
        std::vector<Polygon> expected;
    };
    const Case cases[] = {
        {"grow", square_1000, 100, {rectangle(-100, -100, 1100, 1100)}},
        {"shrink", square_1000, -100, {rectangle(100, 100, 900, 900)}},
        {"vanish", square_1000, -600, {}},
        // A lone clockwise path counts as a hole and moves the other way; the
        // union turns the result counter-clockwise.
        {"clockwise grows inward", clockwise(square_1000), 100, {rectangle(100, 100, 900, 900)}},
    };
    for (const Case& c : cases) {
        const Polygons out = offset_polygons(Polygons{c.input}, c.delta);
        // Stops the test on a wrong count, since the loop below indexes both lists. For "vanish"
        // the square is 1000 wide and loses 600 from each side, so both lists are empty and the
        // loop does not run.
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_TRUE(same_ring(out[i], c.expected[i])) << c.name;
    }
}

TEST(OffsetPolygons, MergingDependsOnTheRoad) {
    // Delta 0 takes the shrink road, which unites what touches or overlaps.
    const Polygons touching{rectangle(0, 0, 100, 100), rectangle(100, 0, 200, 100),
                            rectangle(150, 50, 250, 150)};
    // The first two rectangles share the edge x = 100 and the third overlaps the second between x
    // 150 and 200. The first and third do not meet, so a single outline needs both touching and
    // overlapping to unite.
    EXPECT_EQ(offset_polygons(touching, 0).size(), 1u);

    const Polygons apart{rectangle(0, 0, 1000, 1000), rectangle(1050, 0, 2050, 1000)};
    // The gap runs from x 1000 to 1050. Growing by 100 moves the facing sides to 1100 and 950,
    // past each other, so the squares merge.
    EXPECT_EQ(offset_polygons(apart, 100).size(), 1u);
    const ExPolygons regions{ExPolygon(apart[0]), ExPolygon(apart[1])};
    EXPECT_EQ(offset_polygons(regions, 100).size(), 1u);
    // Shrinking by 10 widens the gap from 50 to 70, so nothing can merge and both squares remain.
    EXPECT_EQ(offset_polygons(regions, -10).size(), 2u);
}

TEST(OffsetPolygons, RegionWithAHole) {
    const ExPolygon ring(square_1000, {clockwise(rectangle(300, 300, 700, 700))});
    const Polygons grown = offset_polygons(ring, 100);
    // The contour is expected first and its hole second; the indexes below depend on that order.
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_TRUE(same_ring(grown[0], rectangle(-100, -100, 1100, 1100)));
    EXPECT_TRUE(same_ring(grown[1], clockwise(rectangle(400, 400, 600, 600))));

    // A hole moves against delta whichever way it runs: it comes back
    // clockwise, shrunk when growing and grown when shrinking.
    for (const Polygon& hole :
         {rectangle(400, 400, 600, 600), clockwise(rectangle(400, 400, 600, 600))}) {
        // One of the two holes runs counter-clockwise, the same way as the contour, so a function
        // that took direction from the points alone would move it the wrong way.
        const ExPolygon region(square_1000, {hole});
        const Polygons out = offset_polygons(region, 50);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_TRUE(same_ring(out[1], clockwise(rectangle(450, 450, 550, 550))));
        // With -50 the hole's sides move outwards, from 400 and 600 to 350 and 650, while the
        // contour moves inwards.
        const ExPolygons in = offset_to_expolygons(region, -50);
        ASSERT_EQ(in.size(), 1u);
        ASSERT_EQ(in[0].holes.size(), 1u);
        EXPECT_TRUE(same_ring(in[0].holes[0], clockwise(rectangle(350, 350, 650, 650))));
    }

    const ExPolygon narrow(square_1000, {clockwise(rectangle(450, 300, 550, 700))});
    // The hole is 100 wide, from x 450 to 550, and each side moves in by 100, so it closes and the
    // contour alone is left.
    EXPECT_EQ(offset_polygons(narrow, 100).size(), 1u);

    // The hole grows until it cuts the shrunk region in two.
    const ExPolygon wide(square_1000, {clockwise(rectangle(150, 300, 850, 700))});
    // The contour shrinks to 100..900 while the hole grows to x 50..950 and y 200..800. The hole
    // then spans the full width and leaves one strip from y 100 to 200 and another from 800 to
    // 900.
    EXPECT_EQ(offset_to_expolygons(wide, -100).size(), 2u);
    EXPECT_EQ(offset_to_expolygons(ExPolygons{wide}, -100).size(), 2u);
}

TEST(OffsetOpenPaths, ButtEndsGiveARectangle) {
    // The delta is applied to each side of the line, so 50 gives a band 100 wide. Butt ends stop
    // at the end points, which keeps x within 0 and 1000.
    const Polygons out =
        offset_open_paths(Polyline{{0, 0}, {1000, 0}}, 50, JoinType::Miter, 3.0, EndType::OpenButt);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(same_ring(out[0], rectangle(0, -50, 1000, 50)));
}

TEST(Morphology, ClosingBridgesOpeningRemovesSpikesOffsetTwiceClosesASlot) {
    const Polygons apart{rectangle(0, 0, 1000, 1000), rectangle(1050, 0, 2050, 1000)};
    // Growing by 100 fills the gap of 50, and shrinking by the same amount brings the outer sides
    // back, so the result is the box around both squares.
    const Polygons closed = grow_then_shrink(apart, 100, 100);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(same_ring(closed[0], rectangle(0, 0, 2050, 1000)));
    EXPECT_EQ(grow_then_shrink_expolygons(apart, 100, 100).size(), 1u);

    const Polygon spiked{{0, 0},      {1000, 0},    {1000, 480}, {3000, 500},
                         {1000, 520}, {1000, 1000}, {0, 1000}};
    // The spike is 40 wide at its base, from y 480 to 520, and a shrink by 100 removes whatever is
    // narrower than 200. Growing back cannot restore it, while the square's mitred corners return
    // exactly.
    const Polygons opened = shrink_then_grow(Polygons{spiked}, 100, 100);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(same_ring(opened[0], square_1000));

    // A 50-unit slot cut into the square from the top.
    const Polygon slotted{{0, 0},     {1000, 0},  {1000, 1000}, {525, 1000},
                          {525, 300}, {475, 300}, {475, 1000},  {0, 1000}};
    // The signs give the order: first out by 100, which closes the slot from both walls, then in
    // by 100. The contour must come back with no trace of the slot.
    const ExPolygons closed_slot = offset_twice_expolygons({ExPolygon(slotted)}, 100, -100);
    ASSERT_EQ(closed_slot.size(), 1u);
    EXPECT_TRUE(same_ring(closed_slot[0].contour, square_1000));
    EXPECT_EQ(offset_twice({ExPolygon(slotted)}, 100, -100).size(), 1u);
}

// The Polygons and ExPolygons forms of the building blocks must take the same
// road over the same outlines (holes included) as the list-of-paths form.
TEST(OffsetBuildingBlocks, ContainerFormsMatchThePathListForm) {
    const ExPolygon holed(square_1000, {clockwise(rectangle(300, 300, 700, 700))});
    // The last rectangle lies 100 from the square, so growing by 150 joins the two while the other
    // deltas keep them apart. The hole is 400 wide and stays open at 150.
    const Polygons polygons{holed.contour, holed.holes[0], rectangle(1100, 0, 1400, 300)};
    ops::Paths paths;
    for (const Polygon& p : polygons)
        paths.push_back(p.points);
    // Listing each contour before its holes gives the same outlines in the same order as the flat
    // list above.
    const ExPolygons regions{holed, ExPolygon(polygons[2])};
    // Trees are turned into regions so that two results can be compared by value.
    const auto as_regions = [](ops::PolyTree&& tree) { return ops::polytree_to_expolygons(tree); };
    const JoinType j = JoinType::Miter;

    // The signed forms choose their road from the delta: 150 grows, while 0 and -120 shrink.
    for (const float d : {150.f, 0.f, -120.f}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(offset_paths(polygons, d, j, 3.0), offset_paths(paths, d, j, 3.0));
        EXPECT_EQ(as_regions(offset_paths_to_polytree(polygons, d, j, 3.0)),
                  as_regions(offset_paths_to_polytree(paths, d, j, 3.0)));
    }
    for (const float d : {0.f, 120.f}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(expand_paths(polygons, d, j, 3.0), expand_paths(paths, d, j, 3.0));
        EXPECT_EQ(shrink_paths(polygons, d, j, 3.0), shrink_paths(paths, d, j, 3.0));
        // Here the amount to shrink by is positive. At 120 the square becomes 120..880, its hole
        // 180..820 and the small rectangle 60 wide, so three outlines remain.
        EXPECT_EQ(shrink_paths(regions, d, j, 3.0), shrink_paths(paths, d, j, 3.0));
        EXPECT_EQ(as_regions(shrink_paths_to_polytree(polygons, d, j, 3.0)),
                  as_regions(shrink_paths_to_polytree(paths, d, j, 3.0)));
    }
    // The hole matters: shrunk by 120 the holed square keeps a hole.
    EXPECT_EQ(shrink_paths(regions, 120, j, 3.0).size(), 3u);
}

} // namespace
} // namespace Plyvex

// Prim's spanning tree over node positions.

#include "engine/support/tree/MinimumSpanningTree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace Plyvex {
namespace {

constexpr int32_t mst_mm = 1000000;

TEST(MinimumSpanningTree, SmallTrees) {
    EXPECT_TRUE(MinimumSpanningTree({}).adjacent_points(Point(0, 0)).empty());
    const MinimumSpanningTree one({Point(5, 5)});
    EXPECT_TRUE(one.adjacent_points(Point(5, 5)).empty());

    const MinimumSpanningTree two({Point(0, 0), Point(mst_mm, 0)});
    EXPECT_EQ(two.adjacent_points(Point(0, 0)), Points{Point(mst_mm, 0)});
    EXPECT_EQ(two.adjacent_points(Point(mst_mm, 0)), Points{Point(0, 0)});
    EXPECT_TRUE(two.adjacent_points(Point(7, 7)).empty());

    const Point p0(0, 0), p1(mst_mm, 0), p2(2 * mst_mm, 0);
    const MinimumSpanningTree line({p0, p1, p2});
    EXPECT_EQ(line.adjacent_points(p0), Points{p1});
    EXPECT_EQ(line.adjacent_points(p1), (Points{p0, p2}));
    EXPECT_EQ(line.adjacent_points(p2), Points{p1});
}

TEST(MinimumSpanningTree, EqualDistancesTakeTheFirstPoint) {
    // Both are 1 mm from the centre: the first listed joins first.
    const Point centre(0, 0), right(mst_mm, 0), up(0, mst_mm);
    const MinimumSpanningTree tree({centre, up, right});
    EXPECT_EQ(tree.adjacent_points(centre), (Points{up, right}));
}

TEST(MinimumSpanningTree, SpansAGridWithTheShortestEdges) {
    // A 6 x 6 grid of 1 mm spacing: 35 edges of 1 mm, each point reached.
    Points grid;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            grid.emplace_back(x * mst_mm, y * mst_mm);
    const MinimumSpanningTree tree(grid);
    size_t ends = 0;
    for (const Point& p : grid) {
        const Points adjacent = tree.adjacent_points(p);
        EXPECT_FALSE(adjacent.empty());
        for (const Point& q : adjacent)
            EXPECT_EQ(std::abs(q.x - p.x) + std::abs(q.y - p.y), mst_mm);
        ends += adjacent.size();
    }
    EXPECT_EQ(ends, 2 * (grid.size() - 1));
}

} // namespace
} // namespace Plyvex

// Prim's spanning tree over node positions.

#include "engine/support/tree/MinimumSpanningTree.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <span>
#include <vector>

namespace Plyvex {
namespace {

constexpr int32_t mst_mm = 1000000;

Points mst_adjacent(const MinimumSpanningTree& tree, const Point& p) {
    const std::span<const Point> adjacent = tree.adjacent_points(p);
    return Points(adjacent.begin(), adjacent.end());
}

TEST(MinimumSpanningTree, SmallTrees) {
    EXPECT_TRUE(MinimumSpanningTree({}).adjacent_points(Point(0, 0)).empty());
    const MinimumSpanningTree one({Point(5, 5)});
    EXPECT_TRUE(one.adjacent_points(Point(5, 5)).empty());

    const MinimumSpanningTree two({Point(0, 0), Point(mst_mm, 0)});
    EXPECT_EQ(mst_adjacent(two, Point(0, 0)), Points{Point(mst_mm, 0)});
    EXPECT_EQ(mst_adjacent(two, Point(mst_mm, 0)), Points{Point(0, 0)});
    EXPECT_TRUE(two.adjacent_points(Point(7, 7)).empty());

    const Point p0(0, 0), p1(mst_mm, 0), p2(2 * mst_mm, 0);
    const MinimumSpanningTree line({p0, p1, p2});
    EXPECT_EQ(mst_adjacent(line, p0), Points{p1});
    EXPECT_EQ(mst_adjacent(line, p1), (Points{p0, p2}));
    EXPECT_EQ(mst_adjacent(line, p2), Points{p1});
}

TEST(MinimumSpanningTree, EqualDistancesTakeTheFirstPoint) {
    // Both are 1 mm from the centre: the first listed joins first.
    const Point centre(0, 0), right(mst_mm, 0), up(0, mst_mm);
    const MinimumSpanningTree tree({centre, up, right});
    EXPECT_EQ(mst_adjacent(tree, centre), (Points{up, right}));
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
        const Points adjacent = mst_adjacent(tree, p);
        EXPECT_FALSE(adjacent.empty());
        for (const Point& q : adjacent)
            EXPECT_EQ(std::abs(q.x - p.x) + std::abs(q.y - p.y), mst_mm);
        ends += adjacent.size();
    }
    EXPECT_EQ(ends, 2 * (grid.size() - 1));
}

// Prim's method written out plainly: each step adds the open point nearest
// to the tree (the first listed of equally near ones) by an edge to the
// first-added of its equally near tree points. The branches' merges and
// pulls read the neighbours in the order their edges were added.
std::map<Point, Points> plain_prim(const Points& points) {
    std::map<Point, Points> adjacent;
    std::vector<size_t> tree{0};
    std::vector<bool> in_tree(points.size(), false);
    in_tree[0] = true;
    const auto squared = [&](size_t a, size_t b) {
        const double dx = (double(points[a].x) - double(points[b].x)) * 1e-6;
        const double dy = (double(points[a].y) - double(points[b].y)) * 1e-6;
        return dx * dx + dy * dy;
    };
    while (tree.size() < points.size()) {
        size_t open_end = 0, tree_end = 0;
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < points.size(); ++i) {
            if (in_tree[i])
                continue;
            for (const size_t t : tree)
                if (squared(i, t) < nearest) {
                    nearest = squared(i, t);
                    open_end = i;
                    tree_end = t;
                }
        }
        adjacent[points[open_end]].push_back(points[tree_end]);
        adjacent[points[tree_end]].push_back(points[open_end]);
        in_tree[open_end] = true;
        tree.push_back(open_end);
    }
    return adjacent;
}

TEST(MinimumSpanningTree, MatchesPlainPrimOnTiedLattices) {
    // Points on coarse lattices, in a scrambled order, tie many distances:
    // the tree and each point's order of neighbours must be the plain one.
    testing_support::SplitMix random(108);
    for (const int32_t spacing : {mst_mm, 3, 1000}) {
        for (const size_t count : {2u, 7u, 60u, 300u}) {
            Points points;
            while (points.size() < count) {
                const Point p(int32_t(random.below(20)) * spacing - 7 * spacing,
                              int32_t(random.below(20)) * spacing);
                if (std::find(points.begin(), points.end(), p) == points.end())
                    points.push_back(p);
            }
            const MinimumSpanningTree tree(points);
            const std::map<Point, Points> expected = plain_prim(points);
            for (const Point& p : points)
                EXPECT_EQ(mst_adjacent(tree, p), expected.at(p))
                    << "spacing " << spacing << ", " << count << " points";
        }
    }
}

TEST(MinimumSpanningTree, ManyPointsMatchPlainPrim) {
    // Enough points for the search over the triangulation: tied lattices
    // (co-circular fours everywhere), clusters farther apart than the
    // longest step the rounded lengths decide alone, ties across such a
    // gap, and points on one line (a triangulation of edges only), and
    // clusters above each other, whose facing rows tie across the gap pair
    // by pair, and two rows on shifted columns, each point tying with two
    // across the gap.
    testing_support::SplitMix random(613);
    const auto lattice = [&](Points& points, size_t count, int32_t spacing, Point origin) {
        for (size_t added = 0; added < count;) {
            const Point p(origin.x + int32_t(random.below(40)) * spacing,
                          origin.y + int32_t(random.below(40)) * spacing);
            if (std::find(points.begin(), points.end(), p) == points.end()) {
                points.push_back(p);
                ++added;
            }
        }
    };
    std::vector<Points> cases(6);
    lattice(cases[0], 700, mst_mm / 2, Point(0, 0));
    // Three clusters 40 to 150 mm apart, a fourth at a tie with the second.
    lattice(cases[1], 250, mst_mm / 4, Point(0, 0));
    lattice(cases[1], 250, mst_mm / 4, Point(40 * mst_mm, 0));
    lattice(cases[1], 150, mst_mm / 4, Point(0, 150 * mst_mm));
    lattice(cases[1], 50, mst_mm / 4, Point(-40 * mst_mm, 0));
    for (int32_t i = 0; i < 650; ++i)
        cases[2].emplace_back((i * 37 % 650) * 3000, 0);
    for (size_t i = 0; i < 650; ++i)
        cases[3].emplace_back(int32_t(random.below(1u << 30)) - (1 << 29),
                              int32_t(random.below(1u << 30)) - (1 << 29));
    lattice(cases[4], 300, mst_mm / 4, Point(0, 0));
    lattice(cases[4], 300, mst_mm / 4, Point(0, 60 * mst_mm));
    lattice(cases[4], 100, mst_mm / 4, Point(5 * mst_mm, -45 * mst_mm));
    for (int32_t i = 0; i < 300; ++i)
        cases[5].emplace_back((i * 77 % 300) * (mst_mm / 2), 0);
    for (int32_t i = 0; i < 300; ++i)
        cases[5].emplace_back((i * 53 % 300) * (mst_mm / 2) + mst_mm / 4, 30 * mst_mm);
    for (size_t c = 0; c < cases.size(); ++c) {
        const MinimumSpanningTree tree(cases[c]);
        const std::map<Point, Points> expected = plain_prim(cases[c]);
        for (const Point& p : cases[c])
            ASSERT_EQ(mst_adjacent(tree, p), expected.at(p)) << "case " << c << " at " << p;
    }
}

} // namespace
} // namespace Plyvex

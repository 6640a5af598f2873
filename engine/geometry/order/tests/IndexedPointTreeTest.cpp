#include "engine/geometry/order/IndexedPointTree.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace Plyvex {

using testing_support::SplitMix;
namespace {

using Pts = std::vector<std::array<double, 2>>;

auto tree_over(const Pts& pts) {
    IndexedPointTree tree([&pts](size_t i, int axis) { return pts[i][axis]; });
    tree.build(pts.size());
    return tree;
}

constexpr size_t no_node = std::numeric_limits<size_t>::max();

TEST(IndexedPointTree, NodeTableLayout) {
    EXPECT_TRUE(tree_over({}).nodes().empty());

    const Pts one{{7, 7}};
    const auto t1 = tree_over(one);
    EXPECT_EQ(t1.nodes(), (std::vector<size_t>{0, no_node}));
    EXPECT_EQ(t1.nearest(0, 0, [](size_t) { return true; }), 0u);
    EXPECT_EQ(t1.nearest(0, 0, [](size_t) { return false; }), no_node);

    // Median-of-three selection with x = 5 1 4 2 3: the root is the point at
    // x = 3, left subtree over x < 3 split on y, right subtree over x > 3.
    const Pts five{{5, 0}, {1, 0}, {4, 0}, {2, 0}, {3, 0}};
    EXPECT_EQ(tree_over(five).nodes(),
              (std::vector<size_t>{4, 1, 2, no_node, 3, no_node, 0, no_node}));

    EXPECT_EQ(tree_over(Pts(3, {0, 0})).nodes().size(), 4u);
    EXPECT_EQ(tree_over(Pts(4, {0, 0})).nodes().size(), 8u);
}

TEST(IndexedPointTree, EqualDistanceGoesToTheLaterVisitedPoint) {
    const Pts pts{{0, 0}, {2, 0}};
    const auto tree = tree_over(pts);
    EXPECT_EQ(tree.nodes()[0], 0u);
    EXPECT_EQ(tree.nodes()[2], 1u);
    EXPECT_EQ(tree.nearest(1, 0, [](size_t) { return true; }), 1u);
    EXPECT_EQ(tree.nearest(1, 0, [](size_t i) { return i == 0; }), 0u);
}

// Checks the splitting invariant of every node and that each index sits in
// exactly one node.
void expect_valid_tree(const Pts& pts, const std::vector<size_t>& nodes) {
    std::vector<int> seen(pts.size(), 0);
    for (size_t node = 0; node < nodes.size(); ++node) {
        if (nodes[node] == no_node)
            continue;
        ++seen[nodes[node]];
        int depth = 0;
        for (size_t k = node + 1; k > 1; k /= 2)
            ++depth;
        const int axis = depth % 2;
        const double split = pts[nodes[node]][axis];
        // Walk both subtrees and compare on this node's axis.
        std::vector<std::pair<size_t, bool>> stack{{2 * node + 1, true}, {2 * node + 2, false}};
        while (!stack.empty()) {
            auto [k, left] = stack.back();
            stack.pop_back();
            if (k >= nodes.size() || nodes[k] == no_node)
                continue;
            if (left)
                EXPECT_LE(pts[nodes[k]][axis], split);
            else
                EXPECT_GE(pts[nodes[k]][axis], split);
            stack.push_back({2 * k + 1, left});
            stack.push_back({2 * k + 2, left});
        }
    }
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(seen[i], 1) << "index " << i;
}

// The search as a left-first visit that keeps the last candidate at the best
// distance and enters a far side only while best + 0.0001 exceeds the squared
// distance to the splitting line.
template <typename Tree, typename Filter>
size_t reference_nearest(const Tree& tree, const Pts& pts, double qx, double qy, Filter filter) {
    size_t best = no_node;
    double best_dist = std::numeric_limits<double>::max();
    tree.visit([&](size_t index, int axis) {
        if (filter(index)) {
            const double dx = qx - pts[index][0];
            const double dy = qy - pts[index][1];
            const double d = dx * dx + dy * dy;
            if (d <= best_dist) {
                best = index;
                best_dist = d;
            }
        }
        const double diff = (axis == 0 ? qx : qy) - pts[index][axis];
        using V = typename Tree::Visit;
        if (best_dist + 0.0001 > diff * diff)
            return V::VisitBoth;
        return diff > 0 ? V::VisitRight : V::VisitLeft;
    });
    return best;
}

TEST(IndexedPointTree, RandomSetsWithDuplicatesFollowTheVisitingOrder) {
    SplitMix rng(0x5eed);
    for (int round = 0; round < 80; ++round) {
        const size_t n = 1 + rng.below(120);
        // Small coordinate ranges force many equal coordinates and points.
        const unsigned range = round % 3 == 0 ? 3 : round % 3 == 1 ? 40 : 100000;
        Pts pts(n);
        for (auto& p : pts)
            p = {double(rng.below(range)), double(rng.below(range))};
        const auto tree = tree_over(pts);
        expect_valid_tree(pts, tree.nodes());

        for (int q = 0; q < 30; ++q) {
            const double qx = double(rng.below(range + 2)) - 1;
            const double qy = double(rng.below(range + 2)) - 1;
            const uint32_t modulus = 1 + rng.below(4);
            auto filter = [modulus](size_t i) { return i % modulus == 0; };
            EXPECT_EQ(tree.nearest(qx, qy, filter), reference_nearest(tree, pts, qx, qy, filter))
                << "round " << round << " query (" << qx << ", " << qy << ")";
        }
    }
}

} // namespace
} // namespace Plyvex

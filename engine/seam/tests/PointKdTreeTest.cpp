/*
 * Checks the kd-tree's slot layout and its two queries, points within a radius and closest point,
 * against brute-force scans and small trees worked out by hand. The tests build a tree over a
 * point list, then read its slot array or query it. The slots form an implicit binary tree: the
 * children of slot s are 2s + 1 and 2s + 2, and the splitting axis cycles through x, y and z by
 * depth.
 */
#include "engine/seam/PointKdTree.hpp"

#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

using KdListTree = PointKdTree<PointListPositions>;

// The tree gets the address of `points`, and the queries later take the tree without the list.
// Pass a named vector that outlives the returned tree; a temporary would leave it with a dangling
// pointer.
KdListTree kd_tree_over(const std::vector<Vec3f>& points) {
    KdListTree tree(PointListPositions{&points});
    tree.build(points.size());
    return tree;
}

TEST(PointKdTree, SlotCountIsThePowerOfTwoAboveThePointCount) {
    const std::vector<Vec3f> points(8, Vec3f(1, 2, 3));
    // The power of two is strictly above the count: 3 points fit in 4 slots, while 4 points take
    // 8. Zero points take no slots at all.
    for (const auto& [count, slots] :
         std::vector<std::pair<size_t, size_t>>{{0, 0}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}}) {
        KdListTree tree(PointListPositions{&points});
        tree.build(count);
        EXPECT_EQ(tree.nodes().size(), slots) << count << " points";
        EXPECT_EQ(
            size_t(std::count(tree.nodes().begin(), tree.nodes().end(), KdListTree::empty_slot)),
            slots - count);
    }
}

TEST(PointKdTree, QueriesEqualABruteForceScanWithDuplicates) {
    testing_support::SplitMix random(3);
    std::vector<Vec3f> points;
    for (int i = 0; i < 500; ++i)
        points.emplace_back(float(random.unit() * 10), float(random.unit() * 10),
                            float(random.unit() * 2));
    // Duplicates and points on common splitting planes.
    for (int i = 0; i < 40; ++i)
        points.push_back(points[size_t(i)]);
    for (int i = 0; i < 20; ++i)
        points.emplace_back(5.f, float(i) * 0.5f, 1.f);
    const KdListTree tree = kd_tree_over(points);
    for (int q = 0; q < 300; ++q) {
        const Vec3f p(float(random.unit() * 12 - 1), float(random.unit() * 12 - 1),
                      float(random.unit() * 3 - 0.5));
        const float radius = float(random.unit() * 2);
        std::vector<size_t> expected;
        float nearest = std::numeric_limits<float>::max();
        for (size_t i = 0; i < points.size(); ++i) {
            const float d2 = (points[i] - p).squaredNorm();
            if (d2 < radius * radius)
                expected.push_back(i);
            nearest = std::min(nearest, d2);
        }
        std::vector<size_t> found = points_within_radius(tree, p, radius);
        // The tree reports hits in visit order, the scan by index. Sorting keeps repeats, so a
        // point reported twice still fails the comparison.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << "query " << q;
        const size_t closest = closest_point_index(tree, p);
        ASSERT_NE(closest, KdListTree::npos);
        // Distances are compared instead of indices because duplicates tie: points 0 and 500 share
        // a position, and either is a right answer.
        EXPECT_EQ((points[closest] - p).squaredNorm(), nearest) << "query " << q;
    }
}

TEST(PointKdTree, TiesAndBoundaries) {
    // Root (1, 0, 0) splits on x: (0, 0, 0) goes left, (2, 0, 0) right.
    const std::vector<Vec3f> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const KdListTree tree = kd_tree_over(points);
    ASSERT_EQ(tree.nodes()[0], 1u);
    // Of two points at the same distance the later visited one (the right subtree) wins.
    const std::vector<Vec3f> pair = {{0, 0, 0}, {2, 0, 0}};
    const KdListTree two = kd_tree_over(pair);
    // With point 0 at the root, point 1 lies in the right subtree. Both are 1 away from the query,
    // so the answer 1 shows that an equal distance replaces the earlier find.
    ASSERT_EQ(two.nodes()[0], 0u);
    EXPECT_EQ(closest_point_index(two, {1, 0, 0}), 1u);
    // A point exactly at the radius is left out; the pre-order puts the left subtree first.
    EXPECT_EQ(points_within_radius(tree, {1, 0, 0}, 1.f), std::vector<size_t>({1}));
    // 1.001 squared is about 1.002, just above the neighbours' squared distance of 1. The result
    // is left unsorted so that the visit order is checked too.
    EXPECT_EQ(points_within_radius(tree, {1, 0, 0}, 1.001f), std::vector<size_t>({1, 0, 2}));
    // A query on the splitting plane with radius 0 still walks both sides.
    EXPECT_TRUE(points_within_radius(tree, {1, 0, 0}, 0.f).empty());
}

TEST(PointKdTree, EmptyAndSinglePointTrees) {
    const std::vector<Vec3f> none;
    const KdListTree empty = kd_tree_over(none);
    EXPECT_TRUE(points_within_radius(empty, {0, 0, 0}, 100.f).empty());
    EXPECT_EQ(closest_point_index(empty, {0, 0, 0}), KdListTree::npos);
    const std::vector<Vec3f> one = {{1, 2, 3}};
    const KdListTree single = kd_tree_over(one);
    EXPECT_EQ(single.nodes(), std::vector<uint32_t>({0, KdListTree::empty_slot}));
    EXPECT_EQ(closest_point_index(single, {50, 50, 50}), 0u);
    EXPECT_EQ(points_within_radius(single, {1, 2, 3.5f}, 1.f), std::vector<size_t>({0}));
}

// Whether every slot's subtrees lie on their sides of its point along its axis, and every
// point has one slot.
bool kd_tree_is_ordered(const KdListTree& tree, const std::vector<Vec3f>& points) {
    const std::vector<uint32_t>& slots = tree.nodes();
    std::vector<int> seen(points.size(), 0);
    bool ordered = true;
    // The smallest and largest coordinate along `axis` in the subtree of `slot`.
    const auto span = [&](auto&& self, size_t slot, int axis) -> std::pair<float, float> {
        // A missing subtree gives an inverted range, largest float first. It changes no min or max
        // above it and passes both side checks below, so leaves need no special case.
        if (slot >= slots.size() || slots[slot] == KdListTree::empty_slot)
            return {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
        const float own = points[slots[slot]][axis];
        const auto left = self(self, 2 * slot + 1, axis);
        const auto right = self(self, 2 * slot + 2, axis);
        return {std::min({own, left.first, right.first}),
                std::max({own, left.second, right.second})};
    };
    // `depth_end` is the first slot of the next level: 1, 3, 7, 15. Slot 3 thus raises the depth
    // to 2 and is checked on z; slots 7 to 14 are back on x.
    for (size_t slot = 0, depth_end = 1, depth = 0; slot < slots.size(); ++slot) {
        if (slot == depth_end) {
            ++depth;
            depth_end = 2 * depth_end + 1;
        }
        if (slots[slot] == KdListTree::empty_slot)
            continue;
        ++seen[slots[slot]];
        const int axis = int(depth % 3);
        const float own = points[slots[slot]][axis];
        // Equality is allowed on both sides, since points that share the splitting coordinate may
        // fall on either.
        ordered = ordered && span(span, 2 * slot + 1, axis).second <= own &&
                  span(span, 2 * slot + 2, axis).first >= own;
    }
    return ordered && std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; });
}

// Large enough that its subtrees are built beside each other; with duplicates on the
// splitting planes.
TEST(PointKdTree, ALargeTreeIsOrderedAndTheSameOnOneAndEightThreads) {
    testing_support::SplitMix random(11);
    std::vector<Vec3f> points;
    // Rounding z down to whole numbers puts many points on the same z planes.
    for (int i = 0; i < 20000; ++i)
        points.emplace_back(float(random.unit() * 100), float(random.unit() * 100),
                            float(std::floor(random.unit() * 40)));
    for (int i = 0; i < 3000; ++i)
        points.push_back(points[size_t(i) * 5]);
    std::vector<uint32_t> slots[2];
    for (const int threads : {1, 8}) {
        tbb::task_arena arena(threads);
        const KdListTree tree = arena.execute([&] { return kd_tree_over(points); });
        EXPECT_TRUE(kd_tree_is_ordered(tree, points)) << threads << " threads";
        // Index 0 holds the one-thread layout, index 1 the eight-thread one. The slots are copied
        // because the tree ends with each pass.
        slots[threads == 8] = tree.nodes();
    }
    EXPECT_EQ(slots[0], slots[1]);
}

} // namespace
} // namespace Plyvex

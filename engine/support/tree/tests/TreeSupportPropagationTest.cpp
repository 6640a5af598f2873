// Growing tree support branches down from their contact nodes.

#include "engine/print/SupportLayer.hpp"
#include "engine/support/layered/tests/SupportFixtures.hpp"
#include "engine/support/tree/TreeSupportData.hpp"
#include "engine/support/tree/TreeSupportGenerator.hpp"
#include "engine/support/tree/TreeSupportInstall.hpp"
#include "engine/support/tree/TreeSupportNode.hpp"
#include "engine/support/tree/TreeSupportNodeArena.hpp"
#include "engine/support/tree/tests/TreeSupportStack.hpp"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex {
namespace {

using support_test::rect;

using tree_test::mm_point;
using tree_test::TreeDropStack;

TEST(TreeSupportPropagation, GapNodesDropStraightThenBranchesReachLayerZero) {
    TreeDropStack stack;
    TreeSupportNode* tip = stack.put(10, mm_point(20, 20), -2);
    stack.drop();
    ASSERT_EQ(stack.lists[9].size(), 1u);
    ASSERT_EQ(stack.lists[8].size(), 1u);
    const TreeSupportNode* first = stack.lists[9].front();
    const TreeSupportNode* second = stack.lists[8].front();
    EXPECT_EQ(first->parent, tip);
    EXPECT_EQ(tip->child, first);
    EXPECT_EQ(first->position, tip->position);
    EXPECT_EQ(first->layers_from_tip, -1);
    EXPECT_EQ(second->position, tip->position);
    EXPECT_EQ(second->layers_from_tip, 0);
    EXPECT_NEAR(second->mm_from_tip, tip->mm_from_tip + 0.4, 1e-9);
    // Layer 0 gets children but never passes any on.
    for (size_t l = 0; l < 10; ++l)
        EXPECT_EQ(stack.lists[l].size(), 1u) << l;
    EXPECT_EQ(stack.lists[0].front()->child, nullptr);
}

TEST(TreeSupportPropagation, IsolatedPairMergesAtItsMidpointUnderTheDeeperBranch) {
    TreeDropStack stack;
    TreeSupportNode* above_a = stack.put(11, mm_point(20, 20), 0, true, nullptr, false);
    TreeSupportNode* above_b = stack.put(11, mm_point(21, 20), 0, true, nullptr, false);
    above_a->mm_from_tip = 0.2;
    above_b->mm_from_tip = 1.0;
    TreeSupportNode* a = stack.put(10, mm_point(20, 20), 0, true, above_a);
    TreeSupportNode* b = stack.put(10, mm_point(21, 20), 0, true, above_b);
    ASSERT_GT(b->mm_from_tip, a->mm_from_tip);
    stack.drop();
    ASSERT_EQ(stack.lists[9].size(), 1u);
    const TreeSupportNode* child = stack.lists[9].front();
    EXPECT_EQ(child->position, mm_point(20.5, 20));
    EXPECT_EQ(child->parent, b);
    EXPECT_TRUE(child->merged_here);
    ASSERT_FALSE(stack.arena.merged(*b).empty());
    EXPECT_EQ(stack.arena.merged(*b).front(), a);
    EXPECT_EQ(a->child, child);
    EXPECT_EQ(child->last_move, mm_point(20.5, 20) - a->position);
}

TEST(TreeSupportPropagation, NodeWithSeveralNeighboursAbsorbsThoseWithinItsStep) {
    TreeDropStack stack;
    TreeSupportNode* left = stack.put(10, mm_point(20, 20));
    TreeSupportNode* middle = stack.put(10, mm_point(20.1, 20));
    TreeSupportNode* right = stack.put(10, mm_point(20.2, 20));
    TreeSupportNode* far = stack.put(10, mm_point(30, 20));
    stack.drop();
    // Each absorbed neighbour goes to the front; absorbed nodes stay listed.
    EXPECT_EQ(stack.arena.merged(*middle), (std::vector<TreeSupportNode*>{right, left}));
    EXPECT_TRUE(middle->merged_here);
    EXPECT_EQ(stack.lists[10].size(), 4u);
    ASSERT_EQ(stack.lists[9].size(), 2u);
    EXPECT_EQ(stack.lists[9][0]->parent, middle);
    EXPECT_EQ(stack.lists[9][1]->parent, far);
    EXPECT_EQ(left->child, middle->child);
    EXPECT_EQ(right->child, middle->child);
}

TEST(TreeSupportPropagation, LaterNodeAtTheSamePositionWins) {
    TreeDropStack stack;
    stack.put(10, mm_point(20, 20));
    TreeSupportNode* later = stack.put(10, mm_point(20, 20));
    stack.drop();
    ASSERT_EQ(stack.lists[9].size(), 1u);
    EXPECT_EQ(stack.lists[9].front()->parent, later);
}

TEST(TreeSupportPropagation, PolygonNodeAbsorbsOnlyNeighboursWhoseCircleFits) {
    TreeDropStack stack;
    const ExPolygon overhang = rect(15, 15, 25, 25);
    TreeSupportNode* polygon = stack.put(10, mm_point(20, 20));
    polygon->kind = TreeSupportNode::PolygonNode;
    polygon->overhang = &overhang;
    TreeSupportNode* inside = stack.put(10, mm_point(22, 20));
    TreeSupportNode* edge = stack.put(10, mm_point(20, 15.2));
    stack.drop();
    const std::vector<TreeSupportNode*>& merged = stack.arena.merged(*polygon);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), inside), 1);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), edge), 0);
    // The polygon node continues in place; the edge node continues; the
    // absorbed one ends.
    std::vector<const TreeSupportNode*> parents;
    for (const TreeSupportNode* n : stack.lists[9])
        parents.push_back(n->parent);
    EXPECT_EQ(std::count(parents.begin(), parents.end(), polygon), 1);
    EXPECT_EQ(std::count(parents.begin(), parents.end(), edge), 1);
    EXPECT_EQ(std::count(parents.begin(), parents.end(), inside), 0);
    EXPECT_EQ(polygon->child->position, polygon->position);
}

TEST(TreeSupportPropagation, BranchLandingOnTheObjectMarksItsFloorLayers) {
    TreeDropStack stack;
    TreeSupportNode* top = stack.put(8, mm_point(2, 2), 0, false, nullptr, false);
    TreeSupportNode* middle = stack.put(7, mm_point(2, 2), 0, false, top, false);
    TreeSupportNode* lower = stack.put(6, mm_point(2, 2), 0, false, middle, false);
    TreeSupportNode* landing = stack.put(5, mm_point(2, 2), 0, false, lower);
    stack.drop();
    EXPECT_EQ(landing->floor_layers_above, 3);
    EXPECT_EQ(lower->floor_layers_above, 2);
    EXPECT_EQ(middle->floor_layers_above, 1);
    EXPECT_EQ(top->floor_layers_above, 0);
    EXPECT_EQ(landing->child, nullptr);
    EXPECT_TRUE(stack.lists[4].empty());
}

TEST(TreeSupportPropagation, PlateOnlyDeletesBranchesThatCannotReachThePlate) {
    TreeDropStack stack(true);
    // Two gap nodes over the post, one merged into the other, and a free
    // branch beside it.
    TreeSupportNode* kept = stack.put(10, mm_point(2, 2), -1, false);
    TreeSupportNode* merged = stack.put(10, mm_point(2.5, 2), -1, false);
    stack.arena.merged_list(*kept).push_back(merged);
    TreeSupportNode* free_branch = stack.put(10, mm_point(20, 20), -1, true);
    stack.drop();
    for (size_t l = 0; l < TreeDropStack::layer_total; ++l)
        for (const TreeSupportNode* n : stack.lists[l])
            EXPECT_NE(n->position.x, mm_point(2, 2).x) << "layer " << l;
    EXPECT_EQ(stack.lists[10].size(), 1u);
    EXPECT_EQ(stack.lists[10].front(), free_branch);
    EXPECT_EQ(stack.lists[9].size(), 1u);
    EXPECT_EQ(stack.lists[0].size(), 1u);
}

// Contact nodes under both arms of a T (a 2 mm post under a 20 mm bar),
// grown down, as text: layer, position, depth and parent's position.
std::vector<std::string> grown_t_shape(size_t threads) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    std::vector<ExPolygons> slices(TreeDropStack::layer_total, ExPolygons{rect(9, 0, 11, 2)});
    for (size_t l = 8; l < slices.size(); ++l)
        slices[l] = ExPolygons{rect(0, 0, 20, 2)};
    TreeDropStack stack(false, slices);
    stack.generator->generate_contact_points(stack.lists, stack.arena);
    stack.drop();
    std::vector<std::string> grown;
    for (size_t l = 0; l < stack.lists.size(); ++l)
        for (const TreeSupportNode* n : stack.lists[l]) {
            const Point above = n->parent ? n->parent->position : Point();
            grown.push_back(std::to_string(l) + " " + std::to_string(n->position.x) + "," +
                            std::to_string(n->position.y) + " " +
                            std::to_string(n->layers_from_tip) + " " + std::to_string(above.x) +
                            "," + std::to_string(above.y));
            EXPECT_FALSE(l < 8 &&
                         support_test::rect(9, 0, 11, 2).contains_point(n->position, false))
                << "node inside the post on layer " << l;
        }
    EXPECT_FALSE(stack.lists[0].empty());
    return grown;
}

TEST(TreeSupportPropagation, SameBranchesOnOneAndEightThreads) {
    const std::vector<std::string> one = grown_t_shape(1);
    EXPECT_GT(one.size(), 8u);
    EXPECT_EQ(one, grown_t_shape(8));
}

// The whole tree support run (detection, contacts, propagation, drawing and
// toolpaths) under a 2 mm post carrying a 20 mm bar, as text: every support
// layer's height and the points of its extrusions in order.
std::vector<std::string> tree_support_of_t_shape(size_t threads) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    install_tree_support();
    std::vector<ExPolygons> slices(TreeDropStack::layer_total, ExPolygons{rect(9, 0, 11, 2)});
    for (size_t l = 8; l < slices.size(); ++l)
        slices[l] = ExPolygons{rect(0, 0, 20, 2)};
    TreeDropStack stack(false, slices);
    TreeSupportGenerator generator(*stack.object, stack.object->slicing_parameters());
    generator.generate();
    std::vector<std::string> printed;
    for (const SupportLayer* layer : stack.object->support_layers()) {
        Points points;
        layer->support_fills.collect_points(points);
        std::string line = std::to_string(layer->print_z) + " " + std::to_string(layer->height);
        for (const Point& p : points) {
            line += ' ';
            line += std::to_string(p.x);
            line += ',';
            line += std::to_string(p.y);
        }
        printed.push_back(std::move(line));
    }
    return printed;
}

TEST(TreeSupportGenerate, WholeRunAlikeOnOneAndEightThreads) {
    const std::vector<std::string> one = tree_support_of_t_shape(1);
    const size_t printed_layers =
        size_t(std::count_if(one.begin(), one.end(),
                             [](const std::string& line) { return line.find(',') != line.npos; }));
    EXPECT_GT(printed_layers, 4u);
    EXPECT_EQ(one, tree_support_of_t_shape(8));
}

TEST(TreeSupportSmoothing, InnerNodesEvenOutEndsStayAndTheGraphFollowsTheLists) {
    TreeDropStack stack;
    // A zig-zag branch of five nodes from layer 4 down to layer 0 ...
    TreeSupportNode* above = nullptr;
    std::vector<TreeSupportNode*> zigzag(5);
    for (size_t l = 5; l-- > 0;)
        above = zigzag[l] = stack.put(l, mm_point(l % 2 ? 10 : 0, 0), 0, true, above);
    // ... and a branch of two nodes beside it.
    TreeSupportNode* short_top = stack.put(3, mm_point(30, 3));
    TreeSupportNode* short_bottom = stack.put(2, mm_point(31, 3), 0, true, short_top);
    stack.generator->smooth_nodes(stack.lists);
    stack.generator->record_node_graph(stack.lists, stack.arena);

    EXPECT_EQ(zigzag[0]->position, mm_point(0, 0));
    EXPECT_EQ(zigzag[4]->position, mm_point(0, 0));
    for (size_t l = 1; l < 4; ++l) {
        EXPECT_TRUE(zigzag[l]->smoothed) << l;
        EXPECT_LT(std::abs(zigzag[l]->position.x), mm_point(0.5, 0).x) << l;
    }
    EXPECT_FALSE(zigzag[0]->smoothed);
    EXPECT_TRUE(zigzag[0]->merged_here);
    EXPECT_EQ(short_top->position, mm_point(30, 3));
    EXPECT_EQ(short_bottom->position, mm_point(31, 3));

    // Graph entries in list order: layer 0 first.
    const std::vector<TreeSupportGraphNode>& graph = stack.generator->ts_data->node_graph;
    ASSERT_EQ(graph.size(), 7u);
    EXPECT_EQ(graph[0].child, -1);
    EXPECT_EQ(graph[0].parent, 1);
    EXPECT_EQ(graph[1].child, 0);
    EXPECT_FLOAT_EQ(graph[0].z, float(stack.object->layers()[0]->print_z));
}

// A zig-zag branch from `from` up to `to`, x swinging between `x` and x + 10 mm.
std::vector<TreeSupportNode*> smoothing_zigzag(TreeDropStack& stack, size_t from, size_t to,
                                               double x, double y) {
    std::vector<TreeSupportNode*> nodes(to + 1);
    TreeSupportNode* above = nullptr;
    for (size_t l = to + 1; l-- > from;)
        above = nodes[l] = stack.put(l, mm_point(l % 2 ? x + 10 : x, y), 0, true, above);
    return nodes;
}

// A branch joining a trunk is smoothed from the trunk's smoothed node, and a
// twig on the branch from the branch's, on any number of threads.
TEST(TreeSupportSmoothing, JoiningBranchesFollowTheSmoothedNodesTheyJoin) {
    for (const size_t threads : {size_t(1), size_t(8)}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        TreeDropStack joined;
        const std::vector<TreeSupportNode*> trunk = smoothing_zigzag(joined, 0, 7, 0, 0);
        const std::vector<TreeSupportNode*> branch = smoothing_zigzag(joined, 4, 10, 3, 5);
        const std::vector<TreeSupportNode*> twig = smoothing_zigzag(joined, 7, 11, 6, 9);
        branch[4]->child = trunk[3];
        twig[7]->child = branch[6];
        joined.generator->smooth_nodes(joined.lists);

        // The same branch and twig standing on lone nodes where the trunk's
        // and the branch's nodes ended up.
        TreeDropStack alone;
        TreeSupportNode* trunk_end = alone.put(3, trunk[3]->position);
        const std::vector<TreeSupportNode*> lone_branch = smoothing_zigzag(alone, 4, 10, 3, 5);
        lone_branch[4]->child = trunk_end;
        TreeSupportNode* branch_end = alone.put(6, branch[6]->position, 0, true, nullptr, false);
        const std::vector<TreeSupportNode*> lone_twig = smoothing_zigzag(alone, 7, 11, 6, 9);
        lone_twig[7]->child = branch_end;
        alone.generator->smooth_nodes(alone.lists);

        EXPECT_NE(trunk[3]->position, mm_point(10, 0)) << threads;
        for (size_t l = 4; l <= 10; ++l)
            EXPECT_EQ(branch[l]->position, lone_branch[l]->position) << l << ", " << threads;
        for (size_t l = 7; l <= 11; ++l)
            EXPECT_EQ(twig[l]->position, lone_twig[l]->position) << l << ", " << threads;
    }
}

// Each pass gives an inner node the mean of the five chain nodes around it,
// the chain's end nodes standing in for those beyond it; whole units, the
// sums truncated towards zero. Chains from the shortest smoothed on (up to
// six nodes they settle tens of passes before the last, twelve do not), their
// nodes near the ends of the coordinate range, and three-node chains whose
// sums start on multiples of five at the ends of the range.
TEST(TreeSupportSmoothing, NodesTakeTheWindowMeansOfEveryPass) {
    std::vector<std::vector<Point>> chains;
    for (const size_t count : {size_t(3), size_t(4), size_t(5), size_t(6), size_t(12)}) {
        std::vector<Point>& chain = chains.emplace_back(count);
        for (size_t l = 0; l < count; ++l)
            chain[l] = mm_point((l % 2 ? 2000. : -2000.) + 0.37 * double(l),
                                -1500. + 13.3 * double(l * l));
    }
    constexpr int32_t top = std::numeric_limits<int32_t>::max() - 2;
    chains.push_back({Point(-top, top), Point(-top + 5, top - 10), Point(-top, top)});
    chains.push_back({Point(top, -top), Point(top - 4, -top + 1), Point(top, -top)});
    for (const std::vector<Point>& start : chains) {
        const size_t count = start.size();
        TreeDropStack stack;
        std::vector<TreeSupportNode*> chain(count);
        TreeSupportNode* above = nullptr;
        for (size_t l = count; l-- > 0;)
            above = chain[l] = stack.put(l, start[l], 0, true, above);
        stack.generator->smooth_nodes(stack.lists);

        std::vector<Point> expected = start;
        const auto last = int64_t(count) - 1;
        for (int pass = 0; pass < 100; ++pass) {
            std::vector<Point> next = expected;
            for (int64_t l = 1; l < last; ++l) {
                int64_t x = 0, y = 0;
                for (int64_t k = l - 2; k <= l + 2; ++k) {
                    const Point& p = expected[size_t(std::clamp<int64_t>(k, 0, last))];
                    x += p.x;
                    y += p.y;
                }
                next[size_t(l)] = Point(int32_t(x / 5), int32_t(y / 5));
            }
            expected = next;
        }
        for (size_t l = 0; l < count; ++l)
            EXPECT_EQ(chain[l]->position, expected[l])
                << count << " nodes from " << start[1] << ", node " << l;
    }
}

TEST(TreeSupportNodeHeights, NodesTakeTheirLayerOrTheRespacedGrid) {
    TreeDropStack stack;
    stack.object->config().tree_support_adaptive_layer_height.value = false;
    std::vector<TreeSupportNode*> nodes;
    for (size_t l = 0; l < TreeDropStack::layer_total; ++l)
        nodes.push_back(stack.put(l, mm_point(20, 20)));
    nodes[10]->roof_layers_left = 1;

    // Support layers follow the object: each node sits on its own layer.
    stack.arena.place(4, 9, 3);
    stack.print.config().independent_support_layer_height.value = false;
    stack.generator->settle_node_heights(stack.lists, stack.arena);
    EXPECT_DOUBLE_EQ(stack.arena.placement(*nodes[4]).print_z, stack.object->layers()[4]->print_z);
    EXPECT_DOUBLE_EQ(stack.arena.placement(*nodes[4]).height, 0.2);

    // Independent layers of at most 0.4 mm: the 1.8 mm between layer 0 and
    // the roof on layer 10 become five layers of 0.36 mm; layers off that
    // grid are dropped.
    stack.print.config().independent_support_layer_height.value = true;
    stack.generator->slicing_params.max_layer_height = 0.3;
    stack.generator->slicing_params.max_support_layer_height = 0.4;
    stack.generator->settle_node_heights(stack.lists, stack.arena);
    const std::vector<double> expected_z{0.2, 0.56, 0, 0.92, 0, 1.28, 0, 1.64, 0, 2.0, 2.2};
    for (size_t l = 0; l < expected_z.size(); ++l) {
        const TreeSupportNodeArena::Placement& placed = stack.arena.placement(*nodes[l]);
        EXPECT_NEAR(placed.print_z, expected_z[l], 1e-9) << l;
        EXPECT_NEAR(placed.height, l == 0 || l == 10 ? 0.2 : (expected_z[l] > 0 ? 0.36 : 0), 1e-9)
            << l;
    }

    // Adaptive tree layers keep what propagation planned.
    stack.object->config().tree_support_adaptive_layer_height.value = true;
    stack.arena.place(2, 7, 0.2);
    stack.generator->settle_node_heights(stack.lists, stack.arena);
    EXPECT_DOUBLE_EQ(stack.arena.placement(*nodes[2]).print_z, 7);
}

} // namespace
} // namespace Plyvex

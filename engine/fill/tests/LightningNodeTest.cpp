#include "engine/fill/LightningNode.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Plyvex {
namespace {

using FillLightning::Node;
using FillLightning::NodeSPtr;
using FillLightning::NodeSPtrs;
using testing_support::mm;

// A chain from the root through the points in order.
std::vector<NodeSPtr> node_chain(const Points& points) {
    std::vector<NodeSPtr> chain{Node::create(points.front())};
    for (size_t i = 1; i < points.size(); ++i)
        chain.push_back(chain.back()->attach_child(points[i]));
    return chain;
}

Polygons node_square(int32_t side) {
    return {test::rectangle(0, 0, side, side)};
}

SegmentGrid node_grid(const Polygons& outlines, int32_t cell) {
    SegmentGrid grid;
    grid.build_from_polygons(outlines, cell);
    return grid;
}

TEST(LightningNode, LinksAndQueries) {
    const std::vector<NodeSPtr> c = node_chain({{0, 0}, {10, 0}, {20, 0}});
    EXPECT_TRUE(c[0]->is_root());
    EXPECT_FALSE(c[1]->is_root());
    EXPECT_EQ(c[2]->parent(), c[1]);
    EXPECT_TRUE(c[0]->has_descendant(*c[2]));
    EXPECT_FALSE(c[2]->has_descendant(*c[0]));
    // Equidistant from the root and its child: the root wins.
    EXPECT_EQ(c[0]->nearest_node({5, 3}), c[0]);
    EXPECT_EQ(c[0]->nearest_node({16, 0}), c[2]);

    // Valence 1 to 3 earns four radii; a bare root and a node of valence 5 none.
    const NodeSPtr bare = Node::create({0, 0});
    EXPECT_EQ(bare->connection_cost({30, 40}, 7), 50);
    EXPECT_EQ(c[0]->connection_cost({30, 40}, 7), 50 - 28);
    EXPECT_EQ(c[2]->connection_cost({20, 10}, 7), 10 - 28);
    for (int i = 0; i < 4; ++i)
        c[1]->attach_child(Point(10, 10 * (i + 1)));
    EXPECT_EQ(c[1]->connection_cost({10, 7}, 7), 7);

    // The path to the old root turns over.
    c[2]->make_root(nullptr);
    EXPECT_TRUE(c[2]->is_root());
    EXPECT_EQ(c[1]->parent(), c[2]);
    EXPECT_EQ(c[0]->parent(), c[1]);
    EXPECT_FALSE(c[0]->is_root());
    EXPECT_TRUE(c[0]->children().empty());
    EXPECT_EQ(c[1]->children().back(), c[0]);
    EXPECT_EQ(FillLightning::subtree_extents(*c[2]).max, Point(20, 40));

    // A copy keeps the root's anchor, or takes its position.
    const NodeSPtr copy = c[2]->copy_subtree();
    EXPECT_EQ(copy->last_anchor(), Point(20, 0));
    EXPECT_NE(copy->children().front(), c[1]);
    EXPECT_EQ(copy->children().front()->position(), c[1]->position());
    EXPECT_EQ(copy->children().front()->parent(), copy);
}

TEST(LightningNode, TrimShortensEveryBranchFromItsTip) {
    struct Case {
        const char* name;
        int32_t length;
        int32_t reached;
        Points left;
    };
    const Case cases[] = {
        {"nothing", 0, 0, {{0, 0}, {5, 0}}},
        {"part of the branch", 2, 2, {{0, 0}, {3, 0}}},
        {"all of it", 10, 5, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<NodeSPtr> chain = node_chain({{0, 0}, {5, 0}});
        EXPECT_EQ(chain[0]->trim_branch_ends(c.length), c.reached);
        Points left;
        chain[0]->for_each_node([&](const NodeSPtr& n) { left.push_back(n->position()); });
        EXPECT_EQ(left, c.left);
    }
    // Two branches of a junction lose the same length.
    const std::vector<NodeSPtr> fork = node_chain({{0, 0}, {0, 100}, {0, 200}});
    fork[1]->attach_child(Point(100, 100));
    EXPECT_EQ(fork[0]->trim_branch_ends(30), 30);
    EXPECT_EQ(fork[2]->position(), Point(0, 170));
    EXPECT_EQ(fork[1]->children()[1]->position(), Point(70, 100));
}

TEST(LightningNode, SmoothingLeavesAJunctionWithAShortBranch) {
    // Root, then a junction with a long branch and one shorter than the
    // magnitude: the junction stays.
    const std::vector<NodeSPtr> c = node_chain({{0, 0}, {0, 1000}, {0, 5000}});
    c[1]->attach_child(Point(300, 1000));
    c[0]->smooth_branches(500, c[0]->position(), 0, 0);
    EXPECT_EQ(c[1]->position(), Point(0, 1000));
    // Without the short branch the junction is a bend and moves toward the
    // straight line from the root to the tip.
    const std::vector<NodeSPtr> bend = node_chain({{0, 0}, {400, 1000}, {0, 2000}});
    bend[0]->smooth_branches(100, bend[0]->position(), 0, 0);
    EXPECT_EQ(bend[1]->position(), Point(300, 1000));
    // A node on the straight line between close neighbours drops out.
    const std::vector<NodeSPtr> line = node_chain({{0, 0}, {0, 500}, {0, 1000}});
    line[0]->smooth_branches(100, line[0]->position(), 0, int64_t(2000) * 2000);
    ASSERT_EQ(line[0]->children().size(), 1u);
    EXPECT_EQ(line[0]->children().front(), line[2]);
    EXPECT_EQ(line[2]->parent(), line[0]);
}

TEST(LightningNode, ClipCutsBranchesThatLeaveTheOutline) {
    const Polygons outlines = node_square(1000);
    const SegmentGrid grid = node_grid(outlines, 400);
    NodeSPtrs cut;
    // Empty outlines: false, children untouched.
    const std::vector<NodeSPtr> c = node_chain({{500, 500}, {500, 900}});
    EXPECT_FALSE(c[0]->clip_to_outlines({}, grid, cut));
    EXPECT_EQ(c[0]->children().size(), 1u);
    // On the outline edge counts as inside, and a root standing there keeps
    // the branch that merely ends on the outline.
    const std::vector<NodeSPtr> edge = node_chain({{1000, 500}, {600, 500}});
    EXPECT_TRUE(edge[0]->clip_to_outlines(outlines, grid, cut));
    EXPECT_EQ(edge[0]->children().size(), 1u);
    EXPECT_TRUE(cut.empty());
    // A node outside drops; its inside child becomes a root anchored at it.
    const std::vector<NodeSPtr> out = node_chain({{1500, 500}, {800, 500}, {800, 200}});
    EXPECT_FALSE(out[0]->clip_to_outlines(outlines, grid, cut));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], out[1]);
    EXPECT_TRUE(out[1]->is_root());
    EXPECT_EQ(out[1]->last_anchor(), Point(1500, 500));
    EXPECT_EQ(out[1]->children().size(), 1u);
    // A link crossing the outline near the node: the child is cut loose and
    // both lose their anchor.
    cut.clear();
    const Polygons notched = {Polygon({{0, 0},
                                       {1000, 0},
                                       {1000, 1000},
                                       {600, 1000},
                                       {600, 300},
                                       {400, 300},
                                       {400, 1000},
                                       {0, 1000}})};
    const SegmentGrid notched_grid = node_grid(notched, 400);
    const std::vector<NodeSPtr> across = node_chain({{200, 800}, {800, 800}});
    across[0]->set_last_anchor(Point(0, 800));
    EXPECT_TRUE(across[0]->clip_to_outlines(notched, notched_grid, cut));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], across[1]);
    EXPECT_FALSE(across[1]->last_anchor());
    EXPECT_FALSE(across[0]->last_anchor());
    EXPECT_TRUE(across[0]->children().empty());
}

TEST(LightningNode, PolylinesRunFromTipsToJunctions) {
    Polylines out;
    Node::create({0, 0})->to_polylines(out, 0, 1);
    EXPECT_TRUE(out.empty());
    const std::vector<NodeSPtr> c = node_chain({{0, 0}, {0, 100}, {0, 200}});
    c[0]->to_polylines(out, 0, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points, (Points{{0, 200}, {0, 100}, {0, 0}}));
    out.clear();
    c[0]->to_polylines(out, 30, 1);
    EXPECT_EQ(out[0].points, (Points{{0, 200}, {0, 100}, {0, 30}}));
    // A junction: one line continues through it, the other ends there, both
    // pulled back at their junction end; the same seed gives the same split.
    c[1]->attach_child(Point(100, 100));
    Polylines first, again;
    c[0]->to_polylines(first, 10, 7);
    c[0]->to_polylines(again, 10, 7);
    EXPECT_EQ(first, again);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].points.back(), Point(0, 10));
    EXPECT_EQ(first[1].points.size(), 2u);
    EXPECT_EQ(FillLightning::truncated_distance(first[1].points.back(), Point(0, 100)), 10);
}

TEST(LightningNode, OutlineContacts) {
    const Polygons outlines = node_square(1000);
    const SegmentGrid grid = node_grid(outlines, 300);
    struct Case {
        const char* name;
        Point a;
        Point b;
        bool hit;
    };
    const Case cases[] = {
        {"crosses an edge", {500, 500}, {1500, 500}, true},
        {"inside", {100, 100}, {900, 800}, false},
        {"through a vertex from side to side", {1100, 900}, {900, 1100}, true},
        {"along an edge, overlapping", {200, 0}, {1500, 0}, true},
        {"ends on a vertex off both edge lines", {500, 500}, {1000, 1000}, false},
        {"both ends outside the grid", {-5000, 500}, {5000, 500}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillLightning::segment_hits_outline(c.a, c.b, grid), c.hit);
    }

    // The crossing nearest to b within reach.
    Point crossing(-1, -1);
    EXPECT_TRUE(
        FillLightning::outline_crossing_near_end({-500, 500}, {500, 500}, grid, 600, crossing));
    EXPECT_EQ(crossing, Point(0, 500));
    EXPECT_TRUE(
        FillLightning::outline_crossing_near_end({-500, 500}, {1500, 500}, grid, 600, crossing));
    EXPECT_EQ(crossing, Point(1000, 500));
    crossing = Point(-1, -1);
    EXPECT_FALSE(
        FillLightning::outline_crossing_near_end({-500, 500}, {500, 500}, grid, 400, crossing));
    // Along an edge: parallel, no crossing there.
    EXPECT_FALSE(
        FillLightning::outline_crossing_near_end({200, 0}, {800, 0}, grid, 5000, crossing));
    EXPECT_EQ(crossing, Point(-1, -1));
    // Ending on the outline: a crossing at the end, unless passed over.
    EXPECT_TRUE(
        FillLightning::outline_crossing_near_end({500, 500}, {1000, 500}, grid, 600, crossing));
    EXPECT_EQ(crossing, Point(1000, 500));
    EXPECT_FALSE(
        FillLightning::outline_crossing_near_end({500, 500}, {1000, 500}, grid, 600, crossing, 10));
}

TEST(LightningNode, WalkThroughCellCorners) {
    // Through exact cell corners: diagonal steps where both axes move alike;
    // where one axis rises and the other falls, the tie steps the axis named
    // first by the walk's direction.
    const SegmentGrid grid = node_grid(node_square(3000), 1000);
    const Point origin = grid.box().min;
    const auto at = [&](int32_t x, int32_t y) { return origin + Point(x, y); };
    struct Case {
        const char* name;
        Point a;
        Point b;
        std::vector<std::pair<uint64_t, uint64_t>> cells;
    };
    const Case cases[] = {
        {"up right", at(500, 500), at(2500, 2500), {{0, 0}, {1, 1}, {2, 2}}},
        {"down left", at(2500, 2500), at(500, 500), {{2, 2}, {1, 1}, {0, 0}}},
        {"down right: column first",
         at(500, 2500),
         at(2500, 500),
         {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"up left: row first",
         at(2500, 500),
         at(500, 2500),
         {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<uint64_t, uint64_t>> visited;
        grid.visit_cells_along_segment(c.a, c.b, [&](uint64_t row, uint64_t column) {
            visited.emplace_back(row, column);
            return true;
        });
        EXPECT_EQ(visited, c.cells);
    }
}

TEST(LightningNode, HundredThousandNodeChainNeedsNoDeepStack) {
    const size_t n = 100000;
    NodeSPtr root = Node::create({1000, 1000});
    NodeSPtr tip = root;
    for (size_t i = 1; i < n; ++i)
        tip = tip->attach_child(Point(1000 + int32_t(i % 2) * 5, 1000 + int32_t(i) * 100));
    const Polygons outlines = node_square(int32_t(n) * 100 + 2000);
    const SegmentGrid grid = node_grid(outlines, 4000000);

    EXPECT_EQ(root->nearest_node(tip->position()), tip);
    EXPECT_TRUE(root->has_descendant(*tip));
    EXPECT_EQ(FillLightning::subtree_extents(*root).max.y, 1000 + int32_t(n - 1) * 100);
    NodeSPtrs lower;
    root->carry_to_layer_below(lower, outlines, grid, 1000, 50, 2000000);
    ASSERT_FALSE(lower.empty());
    size_t kept = 0;
    lower.back()->for_each_node([&](const NodeSPtr&) { ++kept; });
    EXPECT_GT(kept, 1u);
    Polylines lines;
    root->to_polylines(lines, 0, 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), n);
    tip->make_root(nullptr);
    EXPECT_TRUE(tip->is_root());
    EXPECT_EQ(root->parent()->position(), Point(1005, 1100));
    root.reset();
    tip.reset();
    lower.clear();
}

} // namespace
} // namespace Plyvex

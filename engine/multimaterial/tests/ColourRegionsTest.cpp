// Thinning the colour graph and walking its faces.

#include "engine/multimaterial/ColourRegions.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

// A graph of inner nodes at the given points (after `border` border nodes
// at the origin), joined by inner arcs.
ColourGraph regions_graph(size_t border, const std::vector<Vec2d>& points,
                          const std::vector<std::pair<size_t, size_t>>& arcs) {
    ColourGraph graph;
    graph.nodes.resize(border);
    graph.border_nodes = border;
    for (const Vec2d& p : points)
        graph.nodes.push_back({p, {}});
    for (const auto& [a, b] : arcs)
        graph.append_arc(a, b, -1, GraphArc::inner);
    return graph;
}

TEST(ColourGraphThinning, ChainsGoStraightWithinFifteenDegrees) {
    // Node 0 (border) at the origin; a chain 1-2-3 along x turning by 10
    // degrees at 2, then by 20 at 3 towards 4.
    const double ten = 10 * M_PI / 180, twenty = 30 * M_PI / 180;
    const Vec2d p1(1, 0), p2(2, 0), p3 = p2 + Vec2d(std::cos(ten), std::sin(ten));
    const Vec2d p4 = p3 + Vec2d(std::cos(twenty), std::sin(twenty));
    ColourGraph graph = regions_graph(1, {p1, p2, p3, p4}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    // 0-1-2-3 stays straight enough; the turn at 3 stops the chain.
    EXPECT_NEAR(straight_chain_length(graph, 0, graph.nodes[0].arcs[0]), 3, 1e-9);

    // A dangling chain is pruned back to the border node.
    graph.prune_dangling_nodes();
    for (size_t n = 0; n < graph.nodes.size(); ++n)
        EXPECT_TRUE(graph.nodes[n].arcs.empty()) << n;
}

TEST(ColourGraphThinning, ColourChangeKeepsItsShortestStraightArc) {
    // A triangle contour of three pieces, colours 1, 2, 2: the runs start at
    // nodes 0 and 1. Node 0 gets three inner arcs of different straight
    // lengths.
    std::vector<ColouredContour> contours{
        {{Line({0, 0}, {100, 0}), 1}, {Line({100, 0}, {0, 100}), 2}, {Line({0, 100}, {0, 0}), 2}}};
    ColourGraph graph;
    for (const ContourPiece& p : contours[0])
        graph.nodes.push_back({p.line.a.to_vec2d(), {}});
    graph.border_nodes = 3;
    graph.first_node = {0};
    graph.piece_count = {3};
    for (size_t k = 0; k < 3; ++k)
        graph.append_arc(k, (k + 1) % 3, contours[0][k].color, GraphArc::border);
    for (const Vec2d& p : {Vec2d(30, 30), Vec2d(10, 10), Vec2d(20, 5)})
        graph.nodes.push_back({p, {}});
    graph.append_arc(0, 3, -1, GraphArc::inner);
    graph.append_arc(0, 4, -1, GraphArc::inner);
    graph.append_arc(0, 5, -1, GraphArc::inner);
    keep_one_arc_per_colour_change(graph, contours);
    std::vector<size_t> inner;
    for (size_t arc : graph.nodes[0].arcs)
        if (graph.arcs[arc].kind == GraphArc::inner)
            inner.push_back(graph.arcs[arc].to);
    EXPECT_EQ(inner, std::vector<size_t>{4});
    EXPECT_EQ(graph.nodes[3].arcs.size(), 0u);
    EXPECT_EQ(graph.nodes[4].arcs.size(), 1u);
}

TEST(ColourGraphFaces, SquareSplitByAChordGivesOneFacePerColour) {
    // A square of four pieces: bottom and right colour 1, top and left colour
    // 2, split by an inner chord along its diagonal from (0,0) to (10,10).
    std::vector<ColouredContour> contours{{{Line({0, 0}, {10, 0}), 1},
                                           {Line({10, 0}, {10, 10}), 1},
                                           {Line({10, 10}, {0, 10}), 2},
                                           {Line({0, 10}, {0, 0}), 2}}};
    ColourGraph graph;
    for (const ContourPiece& p : contours[0])
        graph.nodes.push_back({p.line.a.to_vec2d(), {}});
    graph.border_nodes = 4;
    graph.first_node = {0};
    graph.piece_count = {4};
    for (size_t k = 0; k < 4; ++k)
        graph.append_arc(k, (k + 1) % 4, contours[0][k].color, GraphArc::border);
    graph.append_arc(0, 2, -1, GraphArc::inner);
    const std::vector<ExPolygons> regions = extract_colour_regions(graph, 2);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_TRUE(regions[0].empty());
    ASSERT_EQ(regions[1].size(), 1u);
    ASSERT_EQ(regions[2].size(), 1u);
    EXPECT_DOUBLE_EQ(regions[1][0].net_area(), 50);
    EXPECT_DOUBLE_EQ(regions[2][0].net_area(), 50);
}

TEST(ColourGraphFaces, ClockwiseWalksAreShortenedUntilTheyClose) {
    // An open fan: from border node 0 the walk goes 0 -> 1 (border) and then
    // turns right through inner nodes, tracing a clockwise loop; the walk is
    // cut back until a counter-clockwise polygon closes it.
    ColourGraph graph;
    for (const Vec2d& p : {Vec2d(0, 0), Vec2d(10, 0)})
        graph.nodes.push_back({p, {}});
    graph.border_nodes = 2;
    graph.append_arc(0, 1, 1, GraphArc::border);
    for (const Vec2d& p : {Vec2d(10, 10), Vec2d(5, -10)})
        graph.nodes.push_back({p, {}});
    graph.append_arc(1, 2, -1, GraphArc::inner);
    graph.append_arc(2, 3, -1, GraphArc::inner);
    const std::vector<ExPolygons> regions = extract_colour_regions(graph, 1);
    ASSERT_EQ(regions[1].size(), 1u);
    EXPECT_GT(regions[1][0].contour.signed_area(), 0);
    EXPECT_FALSE(has_self_intersection(regions[1][0].contour));
    EXPECT_EQ(regions[1][0].contour.points.size(), 3u);
}

TEST(ColourGraphBuild, SquareColouredInTwoHalvesSplitsAlongItsDiagonal) {
    // Colour 1 along the bottom and the right, 2 along the top and the left;
    // a zero-length piece of colour 2 at a corner has no Voronoi cell and is
    // dropped, its neighbours keeping their colours.
    const int32_t s = 10000000;
    std::vector<ColouredContour> contours{{{Line({0, 0}, {s, 0}), 1},
                                           {Line({s, 0}, {s, 0}), 2},
                                           {Line({s, 0}, {s, s}), 1},
                                           {Line({s, s}, {0, s}), 2},
                                           {Line({0, s}, {0, 0}), 2}}};
    const std::vector<ExPolygons> regions = colour_regions_of_contours(contours, 2);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(contours[0].size(), 4u);
    EXPECT_EQ(contours[0][2].line_idx, 2);
    EXPECT_TRUE(regions[0].empty());
    double areas[3] = {0, 0, 0};
    for (size_t c = 1; c < 3; ++c)
        for (const ExPolygon& r : regions[c])
            areas[c] += r.net_area();
    EXPECT_NEAR(areas[1], 0.5 * double(s) * s, 0.01 * double(s) * s);
    EXPECT_NEAR(areas[2], 0.5 * double(s) * s, 0.01 * double(s) * s);
}

TEST(ColourGraphFaces, SelfIntersectionSkipsNeighbouringLines) {
    EXPECT_FALSE(has_self_intersection(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}})));
    EXPECT_TRUE(has_self_intersection(Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}})));
}

} // namespace
} // namespace Plyvex

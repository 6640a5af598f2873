#include "engine/slicing/SliceChaining.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/slicing/LayerLoops.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Plyvex {
namespace {

using testing_support::mm;

using test::at_mm;

OpenChain chain(ChainEndRef start, ChainEndRef end, std::initializer_list<Point> points) {
    OpenChain c;
    c.start = start;
    c.end = end;
    c.points = points;
    for (size_t i = 1; i < c.points.size(); ++i)
        c.length += distance(c.points[i - 1], c.points[i]);
    return c;
}

ChainEndRef edge(int32_t e) {
    return {-1, e};
}
ChainEndRef vertex(int32_t v) {
    return {v, -1};
}

SliceLine line(Point a, Point b, int32_t start_edge, int32_t end_edge) {
    SliceLine l;
    l.start = a;
    l.end = b;
    l.start_edge = start_edge;
    l.end_edge = end_edge;
    return l;
}

TEST(SliceChaining, TopologyLinksLinesIntoLoops) {
    // A square cut into four lines, listed out of order, plus a separate
    // triangle joined by vertex references.
    SliceLines lines{line(at_mm(1, 0), at_mm(1, 1), 1, 2), line(at_mm(0, 1), at_mm(0, 0), 3, 0),
                     line(at_mm(0, 0), at_mm(1, 0), 0, 1), line(at_mm(1, 1), at_mm(0, 1), 2, 3)};
    SliceLine t1 = line(at_mm(5, 0), at_mm(6, 0), -1, -1);
    t1.start_vertex = 7;
    t1.end_vertex = 8;
    SliceLine t2 = line(at_mm(6, 0), at_mm(5, 1), -1, 9);
    t2.start_vertex = 8;
    SliceLine t3 = line(at_mm(5, 1), at_mm(5, 0), 9, -1);
    t3.end_vertex = 7;
    lines.insert(lines.end(), {t1, t2, t3});

    Polygons loops;
    OpenChains open;
    link_slice_lines(lines, loops, open);
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].points.size(), 4u);
    EXPECT_DOUBLE_EQ(loops[0].signed_area(), double(mm) * mm);
    EXPECT_EQ(loops[1].points.size(), 3u);
    for (const SliceLine& l : lines)
        EXPECT_TRUE(l.used());

    // Lines already marked used are left alone.
    Polygons again;
    link_slice_lines(lines, again, open);
    EXPECT_TRUE(again.empty());
    EXPECT_TRUE(open.empty());

    // A line without a successor stays an open chain with both ends.
    SliceLines single{line(at_mm(0, 0), at_mm(1, 0), 4, 5)};
    link_slice_lines(single, loops, open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].start, edge(4));
    EXPECT_EQ(open[0].end, edge(5));
    EXPECT_EQ(open[0].points, (Points{at_mm(0, 0), at_mm(1, 0)}));
    EXPECT_DOUBLE_EQ(open[0].length, mm);
}

TEST(SliceChaining, ReferenceJoins) {
    {
        // 5 -> 9 and 9 -> 5 make one loop without reversal; the repeated
        // point goes.
        OpenChains open{chain(edge(5), edge(9), {at_mm(0, 0), at_mm(10, 0), at_mm(10, 10)}),
                        chain(edge(9), edge(5), {at_mm(10, 10), at_mm(0, 10), at_mm(0, 0)})};
        Polygons loops;
        join_chains_by_reference(open, loops, false);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].points,
                  (Points{at_mm(0, 0), at_mm(10, 0), at_mm(10, 10), at_mm(0, 10)}));
        EXPECT_TRUE(open[0].consumed && open[1].consumed);
    }
    {
        // Head to head (both 5 -> 9): only the pass with reversal joins them,
        // and the clockwise result is turned counter-clockwise.
        OpenChains open{chain(edge(5), edge(9), {at_mm(0, 0), at_mm(0, 10), at_mm(10, 10)}),
                        chain(edge(5), edge(9), {at_mm(0, 0), at_mm(10, 0), at_mm(10, 10)})};
        Polygons loops;
        join_chains_by_reference(open, loops, false);
        EXPECT_TRUE(loops.empty());
        EXPECT_FALSE(open[0].consumed || open[1].consumed);
        join_chains_by_reference(open, loops, true);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].points.size(), 4u);
        EXPECT_GT(loops[0].signed_area(), 0);
    }
    {
        // Three pieces, the middle one running backwards, close into one loop.
        OpenChains open{chain(edge(1), edge(2), {at_mm(0, 0), at_mm(10, 0), at_mm(10, 5)}),
                        chain(edge(3), edge(2), {at_mm(10, 10), at_mm(10, 7), at_mm(10, 5)}),
                        chain(edge(3), edge(1), {at_mm(10, 10), at_mm(0, 10), at_mm(0, 0)})};
        Polygons loops;
        join_chains_by_reference(open, loops, true);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].points.size(), 6u);
        EXPECT_DOUBLE_EQ(loops[0].signed_area(), 100. * mm * mm);
    }
}

TEST(SliceChaining, JoinedChainEndMovesToItsNewReference) {
    // After 1 -> 2 takes 2 -> 3 it ends at 3; a later chain ending at 2 must
    // not join it there.
    OpenChains open{chain(edge(1), edge(2), {at_mm(0, 0), at_mm(10, 0)}),
                    chain(edge(2), edge(3), {at_mm(10, 0), at_mm(10, 10)}),
                    chain(edge(4), edge(2), {at_mm(10, 1), at_mm(10, 0)})};
    Polygons loops;
    join_chains_by_reference(open, loops, true);
    EXPECT_TRUE(loops.empty());
    EXPECT_EQ(open[0].points, (Points{at_mm(0, 0), at_mm(10, 0), at_mm(10, 10)}));
    EXPECT_EQ(open[0].end, edge(3));
    EXPECT_FALSE(open[2].consumed);
    EXPECT_EQ(open[2].points.size(), 2u);
}

TEST(SliceChaining, VertexAndEdgeReferencesNeverCollide) {
    // Vertex 0 and edge 0, and an end without references against vertex 1,
    // name different places; far apart, nothing may join.
    for (const auto& [a_end, b_start] :
         {std::pair{vertex(0), edge(0)}, std::pair{ChainEndRef{}, vertex(1)}}) {
        OpenChains open{chain(edge(6), a_end, {at_mm(0, 0), at_mm(10, 0)}),
                        chain(b_start, edge(8), {at_mm(50, 50), at_mm(60, 50)})};
        Polygons loops;
        join_chains_by_reference(open, loops, false);
        join_chains_by_reference(open, loops, true);
        EXPECT_TRUE(loops.empty());
        EXPECT_EQ(open[0].points.size(), 2u);
        EXPECT_EQ(open[1].points.size(), 2u);
    }
}

TEST(SliceChaining, GapJoins) {
    auto u_shape = [](double gap) {
        // Counter-clockwise U whose ends are gap mm apart.
        return chain({}, {},
                     {at_mm(0, 0), at_mm(10, 0), at_mm(10, 10), at_mm(0, 10), at_mm(0, gap)});
    };
    {
        OpenChains open{u_shape(1.5)};
        Polygons loops;
        join_chains_across_gaps(open, loops, 2., false);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].points.size(), 5u);
    }
    {
        OpenChains open{u_shape(2.5)};
        Polygons loops;
        join_chains_across_gaps(open, loops, 2., true);
        EXPECT_TRUE(loops.empty());
        EXPECT_FALSE(open[0].consumed);
    }
    {
        // A clockwise chain closed on its own is not turned: reversal only
        // applies to chains joined from several pieces.
        OpenChain cw = u_shape(1.5);
        std::reverse(cw.points.begin(), cw.points.end());
        OpenChains open{cw};
        Polygons loops;
        join_chains_across_gaps(open, loops, 2., true);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_LT(loops[0].signed_area(), 0);
    }
    {
        // Two clockwise halves joined with reversal become one
        // counter-clockwise loop.
        OpenChains open{
            chain({}, {}, {at_mm(0, 0), at_mm(0, 10), at_mm(5, 10)}),
            chain({}, {}, {at_mm(5.5, 10), at_mm(10, 10), at_mm(10, 0), at_mm(0.5, 0)})};
        Polygons loops;
        join_chains_across_gaps(open, loops, 2., true);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_GT(loops[0].signed_area(), 0);
    }
}

TEST(SliceChaining, GapClosingAgainstJoiningByLength) {
    // A V whose ends lie 0.5 mm apart, with another chain starting `other`
    // mm beyond its last point.
    auto v_chain = [](double side) {
        const double h = std::sqrt(side * side - 0.25 * 0.25);
        return chain({}, {}, {at_mm(0, 0), at_mm(0.25, h), at_mm(0.5, 0)});
    };
    struct Case {
        const char* name;
        double side;
        double other;
        bool closes;
    };
    const Case cases[] = {
        {"1 mm long: 0.5 mm is not below 0.3 mm, joins", 0.5, 1.5, false},
        {"2 mm long: 0.5 mm is below 0.6 mm, closes", 1.0, 1.5, true},
        {"other start as near as its own: closes whatever the length", 0.5, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenChains open{v_chain(c.side), chain({}, {}, {at_mm(c.other, 0), at_mm(30, 0)})};
        Polygons loops;
        join_chains_across_gaps(open, loops, 2., false);
        EXPECT_EQ(loops.size(), c.closes ? 1u : 0u);
        // Joined: the V carries the other chain's points.
        EXPECT_EQ(open[0].points.size(), c.closes ? 0u : 5u);
    }
}

TEST(SliceChaining, ShortClosedChainsAreDropped) {
    // Two lines closing on each other by reference leave two points.
    OpenChains open{chain(edge(1), edge(2), {at_mm(0, 0), at_mm(1, 0)}),
                    chain(edge(2), edge(1), {at_mm(1, 0), at_mm(0, 0)})};
    Polygons loops;
    join_chains_by_reference(open, loops, false);
    EXPECT_TRUE(loops.empty());
    EXPECT_TRUE(open[0].consumed && open[1].consumed);
}

TEST(SliceChaining, LoopsFromLinesRepairsAndDrops) {
    // A square missing one line: the gap pass closes it. A stray short line
    // far away is dropped.
    SliceLines lines{line(at_mm(0, 0), at_mm(10, 0), 0, 1), line(at_mm(10, 0), at_mm(10, 10), 1, 2),
                     line(at_mm(10, 10), at_mm(0, 10), 2, 3),
                     line(at_mm(0, 10), at_mm(0, 1.5), 3, 4),
                     line(at_mm(50, 50), at_mm(51, 50), 20, 21)};
    const Polygons loops = loops_from_lines(lines);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].points.size(), 5u);
}

Polygon square(double x, double y, double size, bool ccw = true) {
    Polygon p{at_mm(x, y), at_mm(x + size, y), at_mm(x + size, y + size), at_mm(x, y + size)};
    if (!ccw)
        std::reverse(p.points.begin(), p.points.end());
    return p;
}

// One layer's lines tracing the polygon's outline, each edge its own id.
SliceLines lines_of(const Polygon& p, int32_t first_edge) {
    SliceLines out;
    const int32_t n = int32_t(p.points.size());
    for (int32_t i = 0; i < n; ++i)
        out.push_back(
            line(p.points[i], p.points[(i + 1) % n], first_edge + i, first_edge + (i + 1) % n));
    return out;
}

TEST(LayerLoops, LoopModes) {
    // A clockwise outer loop with a smaller counter-clockwise one inside.
    auto layer = [] {
        SliceLines l = lines_of(square(0, 0, 10, false), 0);
        const SliceLines inner = lines_of(square(2, 2, 3), 10);
        l.insert(l.end(), inner.begin(), inner.end());
        return l;
    };
    struct Case {
        LoopMode mode;
        size_t loops;
        double area_mm2;
    };
    for (const Case& c : {Case{LoopMode::AsSliced, 2, -91}, Case{LoopMode::EvenOdd, 2, -91},
                          Case{LoopMode::AllOuter, 2, 109}, Case{LoopMode::LargestOuter, 1, 100}}) {
        SCOPED_TRACE(int(c.mode));
        std::vector<SliceLines> lines{layer()};
        MeshSliceOptions options;
        options.loop_mode = c.mode;
        const auto loops = build_layer_loops(lines, options);
        ASSERT_EQ(loops[0].size(), c.loops);
        EXPECT_DOUBLE_EQ(test::signed_area_sum(loops[0]), c.area_mm2 * mm * mm);
    }

    // Only zero-area loops: the largest-outer mode keeps none.
    std::vector<SliceLines> flat{lines_of(Polygon{at_mm(0, 0), at_mm(1, 0), at_mm(2, 0)}, 0)};
    MeshSliceOptions largest;
    largest.loop_mode = LoopMode::LargestOuter;
    EXPECT_TRUE(build_layer_loops(flat, largest)[0].empty());
}

TEST(LayerLoops, LowerLayersAndCallback) {
    std::vector<SliceLines> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(lines_of(square(0, 0, 10, false), 0));
    MeshSliceOptions options;
    options.lower_layer_count = 3;
    options.lower_loop_mode = LoopMode::AllOuter;
    int calls = 0;
    const auto loops = build_layer_loops(lines, options, [&] { ++calls; });
    for (size_t i = 0; i < loops.size(); ++i) {
        ASSERT_EQ(loops[i].size(), 1u);
        EXPECT_EQ(loops[i][0].signed_area() > 0, i < 3) << i;
    }
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace Plyvex

/*
 * Checks the steps of variable-width wall making one by one, then the whole. Hand-made lines go
 * through the joiner, the loop closing and the region order; configuration values go through
 * wall_params_from_config; and squares go through WallToolPaths and the full generator. Expected
 * results are mostly exact: junction lists, counts or sets of ordered pairs, with a 2% tolerance
 * on areas. The region order is also compared with order_of_every_pair, a slow reference that
 * looks at every pair of junctions.
 */
#include "engine/slicing/ExtrusionLoop.hpp"
#include "engine/walls/arachne/PolylineJoiner.hpp"
#include "engine/walls/arachne/WallToolPaths.hpp"
#include "engine/walls/tests/WallFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace Plyvex::walls_test {
namespace {

using Arachne::ExtrusionJunction;
using Arachne::ExtrusionLine;
using Arachne::VariableWidthLines;

// Every junction gets the same 0.4 mm width and the wall index of its line, so the tests that use
// it vary nothing but position, oddness and wall.
ExtrusionLine straight_line(std::vector<Point> points, bool odd = false, uint64_t wall = 0) {
    ExtrusionLine line(wall, odd);
    for (const Point& p : points)
        line.junctions.emplace_back(p, 400000, wall);
    return line;
}

std::vector<Point> junction_points(const ExtrusionLine& line) {
    std::vector<Point> out;
    for (const ExtrusionJunction& j : line.junctions)
        out.push_back(j.point);
    return out;
}

// Both gaps lie within the stitch distance of 20000, so the pieces become one line either way. At
// 5000, below the snap of 10000, the second piece's first junction is left out; at 12000 it stays
// as a point of its own.
TEST(PolylineJoiner, StitchesEndsAndDropsTheMeetingJunctionBelowTheSnap) {
    for (const int32_t gap : {5000, 12000}) {
        const VariableWidthLines pieces{
            straight_line({{0, 0}, {mm, 0}, {2 * mm, 0}}),
            straight_line({{2 * mm + gap, 0}, {3 * mm, 0}, {4 * mm, 0}})};
        VariableWidthLines lines, loops;
        Arachne::PolylineJoiner::join(pieces, lines, loops, 20000, 10000);
        ASSERT_EQ(lines.size(), 1u) << gap;
        EXPECT_TRUE(loops.empty());
        std::vector<Point> expected{{0, 0}, {mm, 0}, {2 * mm, 0}};
        if (gap >= 10000)
            expected.emplace_back(2 * mm + gap, 0);
        expected.insert(expected.end(), {{3 * mm, 0}, {4 * mm, 0}});
        EXPECT_EQ(junction_points(lines[0]), expected) << gap;
    }
}

// The ends that face each other are 5000 apart in all three inputs, well within the stitch
// distance. What decides is therefore direction and oddness, not the gap.
TEST(PolylineJoiner, NeverWalksAnEvenLineBackwardNorMixesOddAndEven) {
    // The second even line would have to be walked from its far end.
    const VariableWidthLines facing{straight_line({{0, 0}, {2 * mm, 0}}),
                                    straight_line({{4 * mm, 0}, {2 * mm + 5000, 0}})};
    // Both lists serve all three joins; lines is emptied before each later one so that its size
    // speaks for that join alone.
    VariableWidthLines lines, loops;
    Arachne::PolylineJoiner::join(facing, lines, loops, 20000, 10000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].junctions.front().point, Point(0, 0));
    EXPECT_EQ(lines[1].junctions.front().point, Point(4 * mm, 0)) << "kept its own direction";

    const VariableWidthLines mixed{straight_line({{0, 0}, {2 * mm, 0}}, true),
                                   straight_line({{2 * mm + 5000, 0}, {4 * mm, 0}}, false)};
    lines.clear();
    Arachne::PolylineJoiner::join(mixed, lines, loops, 20000, 10000);
    EXPECT_EQ(lines.size(), 2u);

    // Odd pieces may be reversed to meet.
    const VariableWidthLines odd{straight_line({{0, 0}, {2 * mm, 0}}, true),
                                 straight_line({{4 * mm, 0}, {2 * mm + 5000, 0}}, true)};
    lines.clear();
    Arachne::PolylineJoiner::join(odd, lines, loops, 20000, 10000);
    EXPECT_EQ(lines.size(), 1u);
}

// A square chain whose end stops `gap` short of its start: within the
// stitch distance (inner width - 1) it closes, repeating its first junction.
TEST(WallToolPathsJoin, ClosesNearLoopEndsByRepeatingTheFirstJunction) {
    // The stitch distance here is 449999: a gap of 200000 is within it and 500000 is not.
    for (const auto& [gap, closes] : {std::pair{200000, true}, std::pair{500000, false}}) {
        std::vector<VariableWidthLines> walls(1);
        walls[0].push_back(
            straight_line({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}, {0, gap}}));
        Arachne::WallToolPaths::joinWallLines(walls, 450000);
        // The walls are joined in place, so the result is read from the same vector.
        ASSERT_EQ(walls[0].size(), 1u);
        const ExtrusionLine& line = walls[0][0];
        EXPECT_EQ(line.is_closed, closes) << gap;
        EXPECT_EQ(line.junctions.front() == line.junctions.back(), closes) << gap;
        // Five points, and a sixth when the first is repeated at the end.
        EXPECT_EQ(line.junctions.size(), closes ? 6u : 5u);
    }
}

// Three even walls 0.4 mm apart, then two odd lines of walls 3 and 4 just 0.05 mm from each other.
// The odd lines are close and have adjacent indices, so only their oddness can keep them
// unrelated. Walls 2 and 4 are 0.45 mm apart but two indices away, which tests the index rule by
// itself.
TEST(WallToolPathsOrder, RelatesOnlyAdjacentWallsAndNeverTwoOddLines) {
    std::vector<ExtrusionLine> lines;
    for (uint64_t wall = 0; wall < 3; ++wall) {
        const int32_t y = int32_t(wall) * 400000;
        lines.push_back(straight_line({{0, y}, {5 * mm, y}}, false, wall));
    }
    lines.push_back(straight_line({{0, 1200000}, {5 * mm, 1200000}}, true, 3));
    lines.push_back(straight_line({{0, 1250000}, {5 * mm, 1250000}}, true, 4));
    // Filled once lines is complete: a later push_back could move the lines and leave these
    // pointers dangling.
    std::vector<const ExtrusionLine*> view;
    for (const ExtrusionLine& l : lines)
        view.push_back(&l);
    for (const bool outer_first : {true, false}) {
        const auto order = Arachne::WallToolPaths::getRegionOrder(view, outer_first);
        EXPECT_FALSE(order.empty());
        for (const auto& [before, after] : order) {
            const uint64_t a = before->wall_index, b = after->wall_index;
            // The indices are unsigned, so the smaller is taken from the larger; a plain a - b
            // would wrap round when a < b.
            EXPECT_EQ(std::max(a, b) - std::min(a, b), 1u);
            EXPECT_FALSE(before->is_odd && after->is_odd);
            // The direction is checked for even pairs alone. An even and an odd line may meet here
            // too, but their order does not follow outer_first.
            if (!before->is_odd && !after->is_odd) {
                EXPECT_EQ(a < b, outer_first);
            }
        }
    }
}

// The region order of every pair of junctions, each asked from both sides.
std::set<std::pair<const ExtrusionLine*, const ExtrusionLine*>>
order_of_every_pair(const std::vector<const ExtrusionLine*>& lines, bool outer_first) {
    // A set, because two lines usually meet at many junctions and each meeting would add the same
    // pair again.
    std::set<std::pair<const ExtrusionLine*, const ExtrusionLine*>> pairs;
    for (const ExtrusionLine* h : lines)
        for (const ExtrusionLine* n : lines) {
            const uint64_t hw = h->wall_index, nw = n->wall_index;
            if (h == n || std::max(hw, nw) - std::min(hw, nw) != 1)
                continue;
            for (const ExtrusionJunction& a : h->junctions)
                for (const ExtrusionJunction& b : n->junctions) {
                    // Junctions are related up to 1.9 times their mean width: two of 400000 reach
                    // about 760000, so rings 0.4 mm apart meet and rings 0.8 mm apart do not. The
                    // product is taken in float and then cut to an integer, which matters for
                    // distances right at the limit.
                    const auto r = int64_t(float((a.width + b.width) / 2) * 1.9f);
                    // Widened before subtracting and squaring: a difference of 10 mm squares to
                    // 1e14, far beyond 32 bits.
                    const int64_t dx = int64_t(a.point.x) - b.point.x;
                    const int64_t dy = int64_t(a.point.y) - b.point.y;
                    if (dx * dx + dy * dy > r * r)
                        continue;
                    // Between even lines the lower index comes first when outer_first is set and
                    // last otherwise. With h on wall 1 and n on wall 0, outer first gives (n, h)
                    // and inner first gives (h, n). An odd line comes after the even line one
                    // index below it in both modes. An odd line with an even one above it gives no
                    // pair, nor do two odd lines.
                    if (!h->is_odd && !n->is_odd)
                        pairs.insert((nw < hw) == outer_first ? std::pair(n, h) : std::pair(h, n));
                    else if (h->is_odd && !n->is_odd && nw < hw)
                        pairs.insert({n, h});
                    else if (!h->is_odd && n->is_odd && hw < nw)
                        pairs.insert({h, n});
                }
        }
    return pairs;
}

TEST(WallToolPathsOrder, SamePairsAsEveryJunctionPairAskedFromBothSides) {
    // Rings of walls 0.4 mm apart with odd middles, a missing wall index, a
    // wide junction that reaches two walls in, and lines listed out of order.
    const auto ring = [](int32_t r, uint64_t wall, bool odd, int32_t width) {
        // All rings have their junctions at the same 24 angles, so the nearest junctions of two
        // rings are as far apart as the radii. The first junction is not repeated at the end.
        ExtrusionLine line(wall, odd);
        for (int k = 0; k < 24; ++k) {
            const double a = k * 2 * 3.14159265358979 / 24;
            line.junctions.emplace_back(Point(int32_t(r * std::cos(a)), int32_t(r * std::sin(a))),
                                        width, wall);
        }
        return line;
    };
    // In the second case only the even walls 0 and 1 are related. The odd ring at 4.25 mm is 0.75
    // mm from wall 0, but their mean width of 300000 reaches just 0.57 mm, and the odd ring of
    // wall 2 is 0.8 mm from the even wall 1 with a reach of 0.665 mm. In the last case the wide
    // ring reaches 1.805 mm, past wall 2, yet the index rule still leaves that pair out.
    const std::vector<std::vector<ExtrusionLine>> cases = {
        {ring(5 * mm, 0, false, 400000), ring(4600000, 1, false, 400000),
         ring(4200000, 2, false, 400000), ring(3800000, 3, true, 400000)},
        {ring(3800000, 2, true, 300000), ring(5 * mm, 0, false, 400000),
         ring(4600000, 1, false, 400000), ring(4250000, 1, true, 200000)},
        {ring(5 * mm, 0, false, 400000), ring(4600000, 2, false, 400000),
         ring(4200000, 3, false, 400000)},
        {ring(5 * mm, 0, false, 1500000), ring(4600000, 1, false, 400000),
         ring(4200000, 2, false, 400000), straight_line({{-mm, 0}, {mm, 0}}, true, 3)},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<const ExtrusionLine*> view;
        for (const ExtrusionLine& l : cases[c])
            view.push_back(&l);
        for (const bool outer_first : {true, false}) {
            const auto order = Arachne::WallToolPaths::getRegionOrder(view, outer_first);
            const std::set<std::pair<const ExtrusionLine*, const ExtrusionLine*>> found(
                order.begin(), order.end());
            // The set would hide repeats, so equal sizes show that no pair is listed twice.
            EXPECT_EQ(found.size(), order.size()) << "case " << c;
            EXPECT_EQ(found, order_of_every_pair(view, outer_first))
                << "case " << c << (outer_first ? ", outer first" : ", inner first");
        }
    }
}

// The expected values are shares of 0.4, the smaller of the two nozzles: 50% gives 0.2 and 25%
// gives 0.1. Index 0 takes its bead width from the initial-layer setting, while index 3 takes the
// ordinary one, which is zero here. A zero min_length_factor is expected to come out as 0.5,
// unlike the other zeros.
TEST(WallParams, ZeroPercentagesKeepValueInitialisedFields) {
    PrintObjectConfig object;
    PrintConfig print;
    print.nozzle_diameter.values = {0.6, 0.4};
    object.min_feature_size.value = 0;
    object.min_bead_width.value = 0;
    object.initial_layer_min_bead_width.value = 50;
    object.wall_transition_filter_deviation.value = 25;
    object.wall_transition_length.value = 0;
    object.min_length_factor.value = 0;
    const Arachne::WallParams p0 = Arachne::wall_params_from_config(0, object, print);
    EXPECT_FLOAT_EQ(p0.min_bead_width, 0.2f);
    EXPECT_FLOAT_EQ(p0.min_feature_size, 0.f);
    EXPECT_FLOAT_EQ(p0.min_length_factor, 0.5f);
    EXPECT_FLOAT_EQ(p0.wall_transition_length, 0.f);
    EXPECT_FLOAT_EQ(p0.wall_transition_filter_deviation, 0.1f);
    EXPECT_FLOAT_EQ(Arachne::wall_params_from_config(3, object, print).min_bead_width, 0.f);
    // Without a nozzle there is nothing to take the percentages of, so the call must throw.
    print.nozzle_diameter.values.clear();
    EXPECT_THROW(Arachne::wall_params_from_config(0, object, print), InvalidArgument);
}

// With zero walls the inner contour is the outline itself, point for point. The sliver is 10 mm
// long but only 0.02 mm high, and there both the lines and the inner contour are empty.
TEST(WallToolPaths, NoWallsGiveTheOutlineAndASliverGivesNothing) {
    const Arachne::WallParams params = Arachne::wall_params_from_config(1, PrintObjectConfig(), [] {
        PrintConfig p;
        p.nozzle_diameter.values = {0.4};
        return p;
    }());
    const Polygons square{rectangle(0, 0, 10 * mm, 10 * mm)};
    Arachne::WallToolPaths none(square, 420000, 450000, 0, 0, 0.2, params);
    EXPECT_TRUE(none.toolpaths().empty());
    EXPECT_EQ(none.innerContour(), square);

    const Polygons sliver{rectangle(0, 0, 10 * mm, 20000)};
    Arachne::WallToolPaths thin(sliver, 420000, 450000, 3, 0, 0.2, params);
    EXPECT_TRUE(thin.toolpaths().empty());
    EXPECT_TRUE(thin.innerContour().empty());

    // Three walls of a square: closed loops of walls 0..2 and an inner contour.
    Arachne::WallToolPaths three(square, 420000, 450000, 3, 0, 0.2, params);
    const std::vector<VariableWidthLines>& walls = three.toolpaths();
    ASSERT_EQ(walls.size(), 3u);
    for (size_t i = 0; i < walls.size(); ++i) {
        ASSERT_EQ(walls[i].size(), 1u) << i;
        EXPECT_TRUE(walls[i][0].is_closed);
        EXPECT_EQ(walls[i][0].wall_index, i);
        for (const ExtrusionJunction& j : walls[i][0].junctions)
            EXPECT_GE(j.width, 340000);
    }
    double inner = 0;
    for (const Polygon& p : three.innerContour())
        inner += p.signed_area();
    // One wall of 0.42 mm and two of 0.45 mm on either side leave 10 - 2 x 1.32 = 7.36 mm, an area
    // of about 54.2 square millimetres.
    const double side = 10e6 - 2 * (420000 + 2 * 450000);
    EXPECT_NEAR(inner, side * side, 0.02 * side * side);
}

// Under open sky too: without a single top wall the top area stays out of
// the infill, which would otherwise cover the inner walls.
TEST(VariableWidthWalls, SquareMatchesTheFixedRoadsLoopsAndInfill) {
    for (const bool covered : {true, false}) {
        // Two fixtures with the same island and cover, so the way the walls are generated is the
        // one difference.
        WallFixture fixed, variable;
        for (WallFixture* f : {&fixed, &variable}) {
            f->add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
            if (covered)
                f->upper = {ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm))};
        }
        fixed.run();
        variable.run_variable_width();
        EXPECT_EQ(variable.loop_count(), fixed.loop_count());
        EXPECT_EQ(variable.loop_count(), 3u);
        EXPECT_NEAR(variable.infill_area(), fixed.infill_area(), 0.02 * fixed.infill_area())
            << (covered ? "covered" : "open sky");
        EXPECT_FALSE(variable.fill_no_overlap.empty());
    }
}

// The expected order is deepest, outermost, middle. In sizes that reads smallest, largest, middle,
// hence sizes[0] < sizes[2] < sizes[1].
TEST(VariableWidthWalls, InnerOuterInnerPrintsTheDeepestWallFirst) {
    WallFixture f;
    f.layer_id = 3;
    f.region.wall_sequence.value = wsInnerOuterInner;
    f.add_island(ExPolygon(rectangle(0, 0, 20 * mm, 20 * mm)));
    f.run_variable_width();
    ASSERT_EQ(f.walls.entities.size(), 1u);
    // Deeper loops of a square are smaller: rank the loops by their size.
    std::vector<int32_t> sizes;
    for (const ExtrusionEntity* e :
         static_cast<const ExtrusionEntityCollection*>(f.walls.entities[0])->entities)
        sizes.push_back(static_cast<const ExtrusionLoop*>(e)->polygon().extents().extent().x);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_LT(sizes[0], sizes[2]);
    EXPECT_LT(sizes[2], sizes[1]);
}

} // namespace
} // namespace Plyvex::walls_test

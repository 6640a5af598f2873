/*
 * Derives centerlines from regions with known axes and checks where the chains run, how wide they
 * are and how their ends are marked. Most tests go through thick_centerlines with one fixed width
 * band; a flag in endpoints tells that the end is free and lies on the outline, while an unset
 * flag marks a junction or a closed line. Point and width lists are tied together, so reversing or
 * joining chains has to treat both alike. The joining step is also tested by itself on hand-made
 * chains, where each width value can be followed.
 */
#include "engine/geometry/CenterlineBuilder.hpp"
#include "engine/geometry/tests/PolygonFixtures.hpp"
#include "engine/utils/Exception.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

using testing_support::mm;
// Widths from 0.1 mm to 1 mm are kept; most shapes below are built from strips 0.4 mm wide, well
// inside that band.
constexpr int32_t tenth = mm / 10;
constexpr double min_width = 0.1 * mm;
constexpr double max_width = 1.0 * mm;

ThickPolylines thick_centerlines(const ExPolygon& region) {
    ThickPolylines out;
    region.thick_centerlines(min_width, max_width, out);
    return out;
}

double distance_to_outline(const ExPolygon& region, const Point& p) {
    // The nearest boundary may belong to a hole: in a ring, points on the middle line are as close
    // to the hole as to the contour.
    double d = distance(region.contour.closest_point(p), p);
    for (const Polygon& hole : region.holes)
        d = std::min(d, distance(hole.closest_point(p), p));
    return d;
}

// Each width is the region's local width: twice the distance from its vertex
// to the outline. Free ends moved onto the outline are left out.
void expect_widths_match_region(const ExPolygon& region, const ThickPolyline& chain) {
    // Each segment stores two widths, one for its start and one for its end, so 3 points carry 4
    // values. Vertex i is found at 2i - 1 as the end of one segment and at 2i as the start of the
    // next.
    ASSERT_EQ(chain.width.size(), 2 * (chain.points.size() - 1));
    for (size_t i = 0; i < chain.points.size(); ++i) {
        // A free end has been moved to the outline, where the distance is 0, so its stored width
        // can't be checked this way.
        if ((i == 0 && chain.endpoints.first) ||
            (i + 1 == chain.points.size() && chain.endpoints.second))
            continue;
        SCOPED_TRACE(testing::Message() << "vertex " << chain.points[i]);
        const double expected = 2 * distance_to_outline(region, chain.points[i]);
        if (i > 0) {
            EXPECT_NEAR(chain.width[2 * i - 1], expected, 4);
        }
        if (i + 1 < chain.points.size()) {
            EXPECT_NEAR(chain.width[2 * i], expected, 4);
        }
    }
}

TEST(Centerlines, ThinRectangleGivesOneLineAlongItsAxisReachingTheShortSides) {
    // 10 mm x 0.4 mm; the repeated corner must not disturb the diagram.
    const ExPolygon region(
        Polygon{{0, 0}, {10 * mm, 0}, {10 * mm, 0}, {10 * mm, 4 * tenth}, {0, 4 * tenth}});
    const ThickPolylines chains = thick_centerlines(region);
    ASSERT_EQ(chains.size(), 1u);
    const ThickPolyline& c = chains.front();
    ASSERT_EQ(c.points.size(), 2u);
    // A chain may run either way, so its two ends are sorted before they are compared. The axis
    // lies at half of the 0.4 mm height.
    EXPECT_EQ(std::minmax(c.points[0], c.points[1]),
              std::minmax(Point(0, 2 * tenth), Point(10 * mm, 2 * tenth)));
    EXPECT_EQ(c.endpoints, std::make_pair(true, true));
    for (double w : c.width)
        EXPECT_NEAR(w, 0.4 * mm, 2);

    Polylines plain;
    region.centerlines(min_width, max_width, plain);
    ASSERT_EQ(plain.size(), 1u);
    // The plain variant must give the same points in the same direction, just without widths.
    EXPECT_EQ(plain.front().points, c.points);
}

TEST(Centerlines, RingGivesAClosedLineWithoutFreeEnds) {
    // The walls are 0.4 mm thick, so the middle line is a square from 0.2 to 9.8 mm with sides of
    // 9.6 mm.
    const ExPolygon ring(
        test::rectangle(0, 0, 10 * mm, 10 * mm),
        {test::clockwise(test::rectangle(4 * tenth, 4 * tenth, 96 * tenth, 96 * tenth))});
    const ThickPolylines chains = thick_centerlines(ring);
    ASSERT_EQ(chains.size(), 1u);
    const ThickPolyline& c = chains.front();
    // A closed chain repeats its first point at the end, and neither end is free.
    EXPECT_EQ(c.points.front(), c.points.back());
    EXPECT_EQ(c.endpoints, std::make_pair(false, false));
    // Along the 0.2 mm inset square, its corners cut short.
    EXPECT_NEAR(c.total_length(), 4 * 9.6 * mm, 0.3 * mm);
    for (const Point& p : c.points)
        EXPECT_TRUE(ring.contains_point(p, false)) << p;
    expect_widths_match_region(ring, c);
}

TEST(Centerlines, NothingOutsideTheWidthBand) {
    // The band is 0.1 to 1 mm, and the two rectangles are 3 mm and 0.05 mm wide. The last outline
    // has two distinct corners and so no area. Such input gives an empty result, not an exception.
    const struct {
        const char* name;
        ExPolygon region;
    } cases[] = {
        {"wider than the upper bound", ExPolygon(test::rectangle(0, 0, 10 * mm, 3 * mm))},
        {"narrower than the lower bound", ExPolygon(test::rectangle(0, 0, 10 * mm, tenth / 2))},
        {"empty region", ExPolygon()},
        {"degenerate outline", ExPolygon(Polygon{{0, 0}, {mm, 0}, {mm, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(thick_centerlines(c.region).empty());
    }
}

// Bar 0.4 mm wide along x with a stem of the given length hanging from its
// middle.
ExPolygon tee(int32_t stem) {
    // The stem spans x = 4.8 to 5.2 mm, as wide as the bar, so its axis meets the bar's at x = 5
    // mm. With a stem of 5 mm its tip lies at (5, -5).
    return ExPolygon(Polygon{{0, 0},
                             {48 * tenth, 0},
                             {48 * tenth, -stem},
                             {52 * tenth, -stem},
                             {52 * tenth, 0},
                             {10 * mm, 0},
                             {10 * mm, 4 * tenth},
                             {0, 4 * tenth}});
}

TEST(Centerlines, BranchesEndOnTheOutlineOrAtTheirJunction) {
    const ExPolygon region = tee(5 * mm);
    const ThickPolylines chains = thick_centerlines(region);
    Points free_ends;
    // Three free ends and one junction end make two chains: one passes through the junction, and
    // the other ends at it.
    size_t junction_ends = 0;
    for (const ThickPolyline& c : chains) {
        expect_widths_match_region(region, c);
        for (const auto& [flag, end] : {std::pair(c.endpoints.first, c.points.front()),
                                        std::pair(c.endpoints.second, c.points.back())}) {
            if (flag)
                free_ends.push_back(end);
            else
                ++junction_ends;
        }
    }
    // The order and direction of the chains aren't part of the contract checked here, so the ends
    // are sorted first.
    std::sort(free_ends.begin(), free_ends.end());
    EXPECT_EQ(free_ends, (Points{{0, 2 * tenth}, {5 * mm, -5 * mm}, {10 * mm, 2 * tenth}}));
    // The walk stops where three branches meet: one chain ends there.
    EXPECT_EQ(junction_ends, 1u);
}

TEST(Centerlines, ShortStubIsDroppedAndTheBarStaysWhole) {
    // Vertical bar 0.4 mm wide with a 0.2 mm stub on its left side.
    const ExPolygon region(Polygon{{0, 0},
                                   {4 * tenth, 0},
                                   {4 * tenth, 10 * mm},
                                   {0, 10 * mm},
                                   {0, 52 * tenth},
                                   {-2 * tenth, 52 * tenth},
                                   {-2 * tenth, 48 * tenth},
                                   {0, 48 * tenth}});
    ThickPolylines raw;
    // Building directly shows that the stub does produce a chain of its own. Without this check,
    // the single chain expected below could also mean that the stub had left no trace at all.
    CenterlineBuilder(min_width, max_width, region).build(raw);
    ASSERT_EQ(raw.size(), 2u) << "the stub must come out as its own chain";

    const ThickPolylines chains = thick_centerlines(region);
    ASSERT_EQ(chains.size(), 1u);
    const ThickPolyline& c = chains.front();
    // The remaining chain has to span the full 10 mm; a bar still split at the stub would end near
    // its middle.
    EXPECT_EQ(std::minmax(c.points.front(), c.points.back()),
              std::minmax(Point(2 * tenth, 0), Point(2 * tenth, 10 * mm)));
    // The bar covers x = 0 to 0.4 mm, so a vertex at or left of 0 would belong to the stub.
    for (const Point& p : c.points)
        EXPECT_GT(p.x, 0) << p;
    expect_widths_match_region(region, c);
}

using test::thick_chain;

TEST(Centerlines, JoiningReversesChainsToMeetEndToEnd) {
    const Point a(0, 0), b(10, 0), c(20, 0), far(30, 0);
    // Chains join at ends that coincide and aren't free. Reversing a chain also reverses its
    // widths: c to b with {3, 4} is read as b to c with {4, 3}. The flags of the joined chain come
    // from its two outer ends, which is why the last case stays open at c.
    const struct {
        const char* name;
        ThickPolyline p;
        ThickPolyline o;
        Points points;
        std::vector<double> width;
        std::pair<bool, bool> free;
    } cases[] = {
        {"last meets last",
         thick_chain({a, b}, {1, 2}, {true, false}),
         thick_chain({c, b}, {3, 4}, {true, false}),
         {a, b, c},
         {1, 2, 4, 3},
         {true, true}},
        {"first meets last",
         thick_chain({a, b}, {1, 2}, {false, true}),
         thick_chain({c, a}, {3, 4}, {true, false}),
         {b, a, c},
         {2, 1, 4, 3},
         {true, true}},
        {"first meets first",
         thick_chain({a, b}, {1, 2}, {false, true}),
         thick_chain({a, c}, {3, 4}, {false, true}),
         {b, a, c},
         {2, 1, 3, 4},
         {true, true}},
        {"last meets first",
         thick_chain({a, b}, {1, 2}, {true, false}),
         thick_chain({b, c}, {3, 4}, {false, false}),
         {a, b, c},
         {1, 2, 3, 4},
         {true, false}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The third chain touches neither of the others, so it must survive unchanged and move up
        // to index 1.
        ThickPolylines chains{k.p, k.o, thick_chain({far, Point(40, 0)}, {5, 6}, {true, true})};
        join_chains_at_common_ends(chains);
        ASSERT_EQ(chains.size(), 2u);
        EXPECT_EQ(chains[0].points, k.points);
        EXPECT_EQ(chains[0].width, k.width);
        EXPECT_EQ(chains[0].endpoints, k.free);
        EXPECT_EQ(chains[1].points, (Points{far, Point(40, 0)}));
    }

    // A chain free at both ends absorbs nothing.
    ThickPolylines both_free{thick_chain({a, b}, {1, 2}, {true, true}),
                             thick_chain({b, c}, {3, 4}, {false, true})};
    join_chains_at_common_ends(both_free);
    EXPECT_EQ(both_free.size(), 2u);

    // After a join the search starts over, so a chain passed over earlier
    // still joins the longer one.
    ThickPolylines three{thick_chain({a, b}, {1, 2}, {true, false}),
                         thick_chain({c, far}, {5, 6}, {false, true}),
                         thick_chain({b, c}, {3, 4}, {false, false})};
    // The first chain ends at b and can't take c to far yet. Taking b to c moves its end to c, and
    // the new search then finds the chain it had passed over.
    join_chains_at_common_ends(three);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].points, (Points{a, b, c, far}));
    EXPECT_EQ(three[0].width, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(Centerlines, BoundsThatAreNotFiniteAreRefused) {
    const ExPolygon region(test::rectangle(0, 0, 10 * mm, 4 * tenth));
    ThickPolylines out;
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN compares false with any number, so a simple check that the lower bound doesn't exceed
    // the upper would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(region.thick_centerlines(min_width, inf, out), InvalidArgument);
    EXPECT_THROW(region.thick_centerlines(nan, max_width, out), InvalidArgument);
    Polylines plain;
    EXPECT_THROW(region.centerlines(min_width, nan, plain), InvalidArgument);
    // The bounds are refused before any chain is written, so the caller's lists stay empty.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(plain.empty());
}

} // namespace
} // namespace Plyvex

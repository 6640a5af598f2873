/*
 * Checks a contour with holes: its area, containment, moves, clean-up and conversions, then the
 * functions that work on lists of such regions. Most tests start from the same fixture, a 100-unit
 * square with a 20-unit square hole in its middle. Contours are wound counter-clockwise and holes
 * clockwise, and outputs list the contour before the holes.
 */
#include "engine/geometry/ExPolygon.hpp"

#include <gtest/gtest.h>

namespace Plyvex {

namespace {

Polygon square(int32_t lo, int32_t hi) {
    return Polygon{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
}
// The same corners as square() in the opposite order, which makes the ring clockwise as a hole
// needs.
Polygon hole(int32_t lo, int32_t hi) {
    return Polygon{{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
}
ExPolygon holed() {
    return ExPolygon(square(0, 100), {hole(40, 60)});
}

} // namespace

TEST(ExPolygon, AreaAndContainmentRespectHoles) {
    const ExPolygon r = holed();
    // 100 * 100 for the contour less 20 * 20 for the hole.
    EXPECT_DOUBLE_EQ(r.net_area(), 9600.0);
    EXPECT_FALSE(r.contains_point({50, 50}, true));
    EXPECT_TRUE(r.contains_point({20, 20}, false));
    // On the hole's outline the border result decides.
    EXPECT_TRUE(r.contains_point({40, 50}, true));
    EXPECT_FALSE(r.contains_point({40, 50}, false));
    // The hole's outline counts as boundary too: x = 41 is 1 from its side at x = 40, while x = 30
    // is 10 away.
    EXPECT_TRUE(r.is_on_boundary({41, 50}, 2.0));
    EXPECT_FALSE(r.is_on_boundary({30, 50}, 2.0));
}

TEST(ExPolygon, MoveKeepsContourAndTakesHoles) {
    ExPolygon a = holed();
    ExPolygon b = std::move(a);
    EXPECT_EQ(b.holes.size(), 1u);
    // A moved-from region is not empty: it keeps its contour and loses only its holes.
    EXPECT_EQ(a.contour, square(0, 100));
    EXPECT_TRUE(a.holes.empty());
}

TEST(ExPolygon, DropBacktrackingCleansContourBeforeHoles) {
    ExPolygon r = holed();
    // Adds a spike that leaves the bottom side at (50, 0), runs to (50, -30) and returns the same
    // way.
    r.contour.points.insert(r.contour.points.begin() + 1, {{50, 0}, {50, -30}, {50, 0}});
    r.holes[0].points.insert(r.holes[0].points.begin() + 1, {{40, 50}, {30, 50}, {40, 50}});
    EXPECT_TRUE(r.drop_backtracking_vertices());
    EXPECT_EQ(r.contour.signed_area(), 10000.0);
    // The first call changed the contour and left the hole alone, with its 4 + 3 points. It takes
    // a second call to reach the holes, so a caller wanting everything cleaned must repeat the
    // call.
    EXPECT_EQ(r.holes[0].points.size(), 7u);
    EXPECT_TRUE(r.drop_backtracking_vertices());
    EXPECT_LT(r.holes[0].points.size(), 7u);
    // (35, 50) lay on the hole's spike, so it would still count as border had the spike stayed.
    EXPECT_FALSE(r.holes[0].contains_point({35, 50}, true));
}

TEST(ExPolygon, ConversionsListContourThenHoles) {
    const ExPolygon r = holed();
    const Polylines closed = r.to_closed_polylines();
    ASSERT_EQ(closed.size(), 2u);
    // Four corners plus the first one repeated to close the chain.
    EXPECT_EQ(closed[1].points.size(), 5u);
    EXPECT_EQ(closed[1].points.front(), closed[1].points.back());
    EXPECT_EQ(r.lines().size(), 8u);
    const Points pts = r.all_points();
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_EQ(pts[4], Point(40, 40));
}

TEST(ExPolygon, ListOperations) {
    ExPolygons two{ExPolygon(square(0, 10)), ExPolygon(square(20, 30))};
    keep_largest_expolygon(two);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].contour, square(0, 10)); // first of equal areas wins

    ExPolygons list{ExPolygon(square(0, 10)), holed()};
    EXPECT_TRUE(drop_small_expolygons(list, 500));
    ASSERT_EQ(list.size(), 1u);
    // The minimum area applies to holes as well: the 10000 contour stays, but its hole of 400 is
    // below 500 and is filled.
    EXPECT_TRUE(list[0].holes.empty());

    EXPECT_EQ(closest_point_on_expolygons({}, {5, 5}), Point(0, 0));
    // The query lies inside the hole, so the nearest point is on the hole's side, 5 away.
    EXPECT_EQ(closest_point_on_expolygons({holed()}, {45, 50}), Point(40, 50));
    EXPECT_FALSE(extents_of_expolygons({ExPolygon()}).defined);

    ExPolygons dst;
    ExPolygons src{holed(), ExPolygon(square(0, 10))};
    append_expolygons_moving(dst, src);
    EXPECT_TRUE(src.empty());
    ASSERT_EQ(dst.size(), 2u);
    ExPolygons more{ExPolygon(square(5, 6))};
    // The first append went into an empty list, this one into a filled list; the earlier entries
    // must keep their place and their holes.
    append_expolygons_moving(dst, more);
    EXPECT_EQ(dst.size(), 3u);
    EXPECT_EQ(dst[0].holes.size(), 1u);
    EXPECT_EQ(dst[2].contour, square(5, 6));
}

} // namespace Plyvex

#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/AreaMoments.hpp"
#include "engine/geometry/PolygonList.hpp"
#include "engine/geometry/SegmentDistance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Plyvex {
namespace {

Polygon square(int32_t x, int32_t y, int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

Polygon reversed(Polygon p) {
    std::reverse(p.points.begin(), p.points.end());
    return p;
}

TEST(PolygonMeasures, SquareAndItsReversal) {
    const Polygon sq = square(0, 0, 10);
    EXPECT_DOUBLE_EQ(sq.signed_area(), 100);
    EXPECT_EQ(sq.center_of_mass(), Point(5, 5));
    EXPECT_DOUBLE_EQ(sq.perimeter(), 40);
    EXPECT_TRUE(sq.has_counter_clockwise_orientation());
    EXPECT_EQ(sq.convex_vertices(0).size(), 4u);
    EXPECT_TRUE(sq.reflex_vertices(0).empty());
    EXPECT_EQ(sq.to_lines().size(), 4u);
    EXPECT_EQ(sq.to_lines().back(), Line(Point(0, 10), Point(0, 0)));
    EXPECT_EQ(sq.final_point(), Point(0, 0));

    const Polygon rev = reversed(sq);
    EXPECT_DOUBLE_EQ(rev.signed_area(), -100);
    EXPECT_TRUE(rev.has_clockwise_orientation());
    EXPECT_EQ(rev.reflex_vertices(0).size(), 4u);
    EXPECT_EQ(rev.center_of_mass(), Point(5, 5));

    EXPECT_DOUBLE_EQ(Polygon({{0, 0}, {5, 5}}).signed_area(), 0);
    EXPECT_TRUE(Polygon({{0, 0}, {5, 5}}).to_lines().empty());
}

TEST(PolygonMeasures, ReflexVerticesOfAnLShape) {
    // Counter-clockwise L with its inner corner at (10,10); (20,0) is added
    // in the middle of the bottom side and turns by nothing.
    const Polygon l{{0, 0}, {20, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
    EXPECT_EQ(l.reflex_vertices(0), Points{Point(10, 10)});
    EXPECT_EQ(l.reflex_vertices(0.5), Points{Point(10, 10)});
    EXPECT_TRUE(l.reflex_vertices(std::numbers::pi / 2 + 0.1).empty())
        << "a right angle is not sharper";
    const Points convex = l.convex_vertices(0);
    EXPECT_EQ(convex.size(), 5u);
    EXPECT_EQ(convex.front(), Point(0, 40)) << "the last vertex is visited first";
}

TEST(PolygonMeasures, Containment) {
    const Polygon sq = square(0, 0, 10);
    for (bool border : {false, true}) {
        EXPECT_EQ(sq.contains_point({5, 0}, border), border);
        EXPECT_EQ(sq.contains_point({10, 10}, border), border);
    }
    EXPECT_TRUE(sq.contains_point({5, 5}, false));
    EXPECT_FALSE(sq.contains_point({15, 5}, true));

    for (const Polygon& hole : {square(3, 3, 4), reversed(square(3, 3, 4))}) {
        const Polygons both{sq, hole};
        EXPECT_FALSE(polygons_contain_point(both, {5, 5}, false));
        EXPECT_TRUE(polygons_contain_point(both, {1, 1}, false));
        EXPECT_TRUE(polygons_contain_point(both, {3, 5}, true));
        EXPECT_FALSE(polygons_contain_point(both, {3, 5}, false));
    }
}

TEST(PolygonOrientation, ZeroAreaCountsAsCounterClockwise) {
    Polygon flat{{0, 0}, {5, 0}, {10, 0}};
    EXPECT_FALSE(flat.orient_counter_clockwise());
    EXPECT_TRUE(flat.orient_clockwise());
    EXPECT_EQ(flat.points.front(), Point(10, 0));
    Polygon cw = reversed(square(0, 0, 10));
    EXPECT_TRUE(cw.orient_counter_clockwise());
    EXPECT_GT(cw.signed_area(), 0);
    EXPECT_FALSE(cw.orient_counter_clockwise());
}

TEST(PolygonNearest, ClosestPointAndBoundary) {
    const Polygon sq = square(0, 0, 10);
    EXPECT_EQ(sq.closest_point({5, -3}), Point(5, 0));
    EXPECT_EQ(sq.closest_point({12, 13}), Point(10, 10));
    EXPECT_EQ(Polygon().closest_point({7, 7}), Point(7, 7));
    EXPECT_TRUE(sq.is_on_boundary({5, 1}, 2));
    EXPECT_FALSE(sq.is_on_boundary({5, 5}, 2));
    EXPECT_FALSE(sq.is_on_boundary({5, 2}, 2)) << "strictly closer";
}

TEST(PolygonNearest, IntersectionWithLineTriesTheClosingEdgeFirst) {
    const Polygon sq = square(0, 0, 10);
    Point hit;
    ASSERT_TRUE(sq.intersection_with_line(Line({-5, 5}, {15, 5}), hit));
    EXPECT_EQ(hit, Point(0, 5));
    EXPECT_FALSE(sq.intersection_with_line(Line({20, 20}, {30, 30}), hit));
    EXPECT_FALSE(Polygon({{1, 1}}).intersection_with_line(Line({0, 0}, {2, 2}), hit));
}

TEST(PolygonConstruction, CircleAndBox) {
    const Polygon circle = Polygon::circle_approximation(1000000, 1000);
    EXPECT_EQ(circle.points.size(), 71u);
    EXPECT_EQ(circle.points.front(), Point(1000000, 0));
    EXPECT_GT(circle.signed_area(), 0);
    EXPECT_EQ(Polygon::circle_approximation(10, 20).points.size(), 1u);
    EXPECT_THROW(Polygon::circle_approximation(10, 0), std::length_error);
    EXPECT_THROW(Polygon::circle_approximation(-10, 1), std::length_error);

    const Polygon box = BoundingBox(Point(1, 2), Point(5, 7)).to_polygon();
    EXPECT_EQ(box.points, (Points{{1, 2}, {5, 2}, {5, 7}, {1, 7}}));
    EXPECT_GT(box.signed_area(), 0);
    EXPECT_EQ(BoundingBox().to_polygon().points, Points(4, Point(0, 0)));
}

TEST(PolygonSpikes, BacktrackingVertices) {
    struct Case {
        Points in;
        Points out;
        bool removed;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {20, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}, true},
        // the only spike is the first vertex
        {{{20, 0}, {0, 0}, {0, 10}, {10, 0}}, {{0, 0}, {0, 10}, {10, 0}}, true},
        {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
    };
    for (const Case& c : cases) {
        Polygon p(c.in);
        EXPECT_EQ(p.drop_backtracking_vertices(), c.removed);
        EXPECT_EQ(p.points, c.out);
    }
    Polygons list{Polygon({{0, 0}, {1, 1}})};
    EXPECT_FALSE(drop_spikes_and_degenerate_polygons(list));
    EXPECT_TRUE(list.empty());
}

TEST(PolygonLists, FiltersKeepOrder) {
    Polygons list{square(0, 0, 10), Polygon({{0, 0}, {1, 0}}), square(0, 0, 2), square(5, 5, 20)};
    EXPECT_TRUE(drop_degenerate_polygons(list));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_TRUE(drop_small_polygons(list, 50));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], square(5, 5, 20));
    EXPECT_FALSE(drop_small_polygons(list, 100));

    const Polylines closed = polygons_to_closed_polylines(list);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].points.size(), 5u);
    EXPECT_EQ(closed[0].points.back(), closed[0].points.front());

    const Polygon tri{{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(tri.open_at(0).points, (Points{{0, 0}, {10, 0}, {0, 10}, {0, 0}}));
    EXPECT_EQ(tri.open_at(2).points, (Points{{0, 10}, {0, 0}, {10, 0}, {0, 10}}));

    EXPECT_FALSE(extents_of_polygons({}).defined);
    const BoundingBox box = extents_of_polygons({square(0, 0, 10), square(20, -5, 3)});
    EXPECT_EQ(box.min, Point(0, -5));
    EXPECT_EQ(box.max, Point(23, 10));
}

TEST(PolygonSimplify, StrictlySimpleAndCollinear) {
    // Two triangles touching at (10,10).
    const Polygon bow{{0, 0}, {10, 10}, {20, 0}, {20, 20}, {10, 10}, {0, 20}};
    const Polygons split = simplify_polygons({bow}, false);
    ASSERT_EQ(split.size(), 2u);
    for (const Polygon& p : split)
        EXPECT_DOUBLE_EQ(std::abs(p.signed_area()), 100);

    const Polygon mid{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(simplify_polygons({mid}, false)[0].points.size(), 4u);
    EXPECT_EQ(simplify_polygons({mid}, true)[0].points.size(), 5u);

    // Overlapping polygons stay apart; a clockwise input stays clockwise.
    const Polygons each =
        simplify_polygons_each({square(0, 0, 10), reversed(square(5, 5, 10))}, 0, true);
    ASSERT_EQ(each.size(), 2u);
    EXPECT_DOUBLE_EQ(each[0].signed_area(), 100);
    EXPECT_DOUBLE_EQ(each[1].signed_area(), -100);

    const Polygon wobbly{{0, 0}, {50, 1}, {100, 0}, {100, 100}, {0, 100}};
    const Polygons reduced = wobbly.simplify(5);
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_EQ(reduced[0].points.size(), 4u);
    Polygon in_place = wobbly;
    in_place.reduce_points(5);
    EXPECT_EQ(in_place.points.size(), 4u);
}

TEST(PolygonMoments, PrincipalDirections) {
    const PrincipalDirections wide = polygons_principal_directions(
        {Polygon{{0, 0}, {20000000, 0}, {20000000, 10000000}, {0, 10000000}}});
    EXPECT_EQ(wide.minor.x(), 0);
    EXPECT_EQ(wide.major.y(), 0);
    EXPECT_GT(wide.major.x(), wide.minor.y());
    const PrincipalDirections none =
        polygons_principal_directions({reversed(square(0, 0, 1000000))});
    EXPECT_EQ(none.minor, Vec2f::Zero());
    EXPECT_EQ(none.major, Vec2f::Zero());
    EXPECT_EQ(polygons_principal_directions({}).major, Vec2f::Zero());

    const AreaMoments m = triangle_area_moments({0, 0}, {2, 0}, {0, 2});
    EXPECT_FLOAT_EQ(m.area, 2);
    EXPECT_FLOAT_EQ(m.sx, 4.0f / 3); // centroid x 2/3 times area 2
}

TEST(SegmentDistanceTest, FootAndDistance) {
    Point foot;
    EXPECT_DOUBLE_EQ(line_foot_point_sq_distance(Line({0, 0}, {10, 0}), {15, 3}, foot), 34);
    EXPECT_EQ(foot, Point(10, 0));
    EXPECT_DOUBLE_EQ(line_foot_point_sq_distance(Line({4, 4}, {4, 4}), {7, 8}, foot), 25);
    EXPECT_EQ(foot, Point(4, 4));
    EXPECT_DOUBLE_EQ(line_foot_point_sq_distance(Line({0, 0}, {10, 0}), {3, -4}, foot), 16);
    EXPECT_EQ(foot, Point(3, 0));
    EXPECT_DOUBLE_EQ(point_segment_sq_distance({-3, 4}, {0, 0}, {10, 0}), 25);
    EXPECT_DOUBLE_EQ(Line({0, 0}, {10, 0}).distance_to({5, 7}), 7);
}

} // namespace
} // namespace Plyvex

/*
 * Feeds small hand-made polygons to the outline repair steps and checks which vertices or whole
 * polygons go and which have to stay. Each step changes its polygons in place, so the tests
 * compare the result with known points, areas or a fresh copy of the input. Pushing near contacts
 * apart is also compared, unit for unit, with a plain implementation that measures each edge the
 * grid reports. That comparison requires both to visit edges in the same order and to round alike.
 */
#include "engine/walls/arachne/OutlineRepair.hpp"
#include "engine/geometry/SegmentDistance.hpp"
#include "engine/walls/arachne/CellGrid.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Plyvex::Arachne {
namespace {

using testing_support::mm;

Polygon square_of(int32_t x0, int32_t y0, int32_t side) {
    return Polygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

TEST(OutlineRepair, SimplifyKeepsTrianglesAndFlattensSmallTeeth) {
    // Three points are the least that enclose an area, so the triangle stays although its sides
    // are tiny. The pair below cannot enclose anything and is emptied.
    Polygon triangle({{0, 0}, {10, 0}, {0, 10}});
    simplifyPolygon(triangle, 250000000000, 625000000);
    EXPECT_EQ(triangle.points.size(), 3u);
    Polygon two({{0, 0}, {10 * mm, 0}});
    simplifyPolygon(two, 250000000000, 625000000);
    EXPECT_TRUE(two.points.empty());

    // 3000-unit teeth every 0.1 mm along the bottom of a 20 mm square.
    Polygon teeth;
    // 200 teeth give 400 points, and with the three corners added below the ring has 403.
    for (int32_t x = 0; x < 20 * mm; x += 100000) {
        teeth.points.emplace_back(x, 0);
        teeth.points.emplace_back(x + 50000, -3000);
    }
    teeth.points.emplace_back(20 * mm, 0);
    teeth.points.emplace_back(20 * mm, 20 * mm);
    teeth.points.emplace_back(0, 20 * mm);
    // The bounds are the squares of 500000 and 25000; a tooth's sides are about 50090 units long
    // and its depth is 3000.
    simplifyPolygon(teeth, 250000000000, 625000000);
    EXPECT_LE(teeth.points.size(), 6u);
    // The bottom may settle anywhere within a tooth's depth of the original side, but the top
    // corners have to stay exactly at 20 mm.
    for (const Point& p : teeth.points)
        EXPECT_TRUE(p.y >= -3000 && (p.y <= 3000 || p.y == 20 * mm)) << p.x << "," << p.y;
}

TEST(OutlineRepair, ReversalsGoAndTwoPointPolygonsWithThem) {
    // A spike out of the top side that comes straight back.
    Polygons polygons{Polygon({{0, 0},
                               {10 * mm, 0},
                               {10 * mm, 10 * mm},
                               {5 * mm, 10 * mm},
                               {5 * mm, 15 * mm},
                               {5 * mm, 10 * mm},
                               {0, 10 * mm}}),
                      Polygon({{0, 0}, {5 * mm, 0}, {0, 0}})};
    dropReversalVertices(polygons);
    ASSERT_EQ(polygons.size(), 1u);
    for (const Point& p : polygons[0].points)
        EXPECT_NE(p, Point(5 * mm, 15 * mm));
    // The spike encloses nothing, so removing it must leave the square's 100 square mm unchanged.
    EXPECT_NEAR(polygons[0].signed_area(), 100e12, 1);
}

TEST(OutlineRepair, StraightVerticesGoButSmallPolygonsStay) {
    Polygon square({{0, 0}, {5 * mm, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}});
    dropStraightVertices(square, 0.005);
    EXPECT_EQ(square.points.size(), 4u);
    for (const Point& p : square.points)
        EXPECT_NE(p, Point(5 * mm, 0));
    // The middle point is just as straight as the one removed above, but taking it would leave
    // only two points.
    Polygon flat({{0, 0}, {5 * mm, 0}, {10 * mm, 0}});
    dropStraightVertices(flat, 0.005);
    EXPECT_EQ(flat.points.size(), 3u);
}

TEST(OutlineRepair, SmallAreasTakeTheirHolesAlong) {
    Polygon small_hole = square_of(3 * mm, 3 * mm, 100000);
    // Winding is what tells a hole from an island, so the squares meant as holes are turned.
    small_hole.orient_clockwise();
    Polygon hole_in_island = square_of(30 * mm + 100, 100, 1000);
    hole_in_island.orient_clockwise();
    Polygons polygons{square_of(0, 0, 10 * mm), small_hole, square_of(30 * mm, 0, 200000),
                      hole_in_island};
    // The limit is 0.0625 square mm. The 0.2 mm island has 0.04 and goes, together with the hole
    // inside it. The 0.1 mm hole has only 0.01 but stays, because its island stays and the last
    // argument is false. Starting the product with 0.25 keeps it in floating point; mm * mm would
    // not fit in 32 bits.
    dropSmallAreas(polygons, 0.25 * mm * 0.25 * mm, false);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0], square_of(0, 0, 10 * mm));
    EXPECT_EQ(polygons[1], small_hole);

    Polygons all{square_of(0, 0, 10 * mm), small_hole, square_of(30 * mm, 0, 200000)};
    // With true, holes are measured too, so the small hole goes although its island remains.
    dropSmallAreas(all, 0.25 * mm * 0.25 * mm, true);
    ASSERT_EQ(all.size(), 1u);
}

TEST(OutlineRepair, NearContactsMoveApartAndZeroLengthEdgesAreSkipped) {
    // A slot 4 units wide: the slot's sides push each other apart.
    Polygons polygons{Polygon({{0, 0},
                               {10 * mm, 0},
                               {10 * mm, 10 * mm},
                               {0, 10 * mm},
                               {0, 5 * mm + 2},
                               {5 * mm, 5 * mm + 2},
                               {5 * mm, 5 * mm + 2},
                               {5 * mm, 5 * mm - 2},
                               {0, 5 * mm - 2}})};
    pushApartNearContacts(12499, polygons);
    const Points& pts = polygons[0].points;
    // Points 4 and 8 are the slot's two corners on the left side, and 5 and 7 those at its inner
    // end. Point 6 repeats point 5, which makes an edge without a direction.
    EXPECT_GT(pts[4].y - pts[8].y, 4);
    EXPECT_GT(pts[5].y - pts[7].y, 4);
    // A reach of zero only has to finish; its result is not checked.
    pushApartNearContacts(0, polygons);
}

// The push measured against every edge of the nearby cells, none passed
// over by its box first.
void push_apart_measuring_every_edge(int32_t epsilon, Polygons& polygons) {
    // The grid is built once, before any point moves, while coordinates are read from the rings as
    // they stand. A point already moved therefore counts at its new place for the points after it.
    const SegmentBucketGrid grid(polygons, 2000000);
    const int64_t half = (int64_t(epsilon) + 1) / 2;
    // For 12499 the reach is 6250 and the move 6248. Below a reach of 5 the move is fixed at 2,
    // since subtracting 2 could leave nothing or go negative.
    const int64_t move = half < 5 ? 2 : half - 2;
    std::vector<PolygonEdgeIndex> edges;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Points& ring = polygons[i].points;
        for (size_t j = 0; j < ring.size(); ++j) {
            Point& p = ring[j];
            edges.clear();
            grid.nearby(p, epsilon, [&](const PolygonEdgeIndex& e) {
                edges.push_back(e);
                return true;
            });
            // An edge that passes several cells is listed several times. Repeats stay in, and each
            // is measured from where p has moved to by then, so the order of the list affects the
            // result.
            for (const PolygonEdgeIndex& e : edges) {
                const Points& other = polygons[e.polygon].points;
                const size_t next = e.point + 1 == other.size() ? 0 : e.point + 1;
                // Skips the two edges that start or end at p, whose distance is always 0.
                if (e.polygon == i && (j == e.point || j == next))
                    continue;
                const Point a = other[e.point], b = other[next];
                // Only a greater distance is passed over, so a point exactly 6250 away is still
                // pushed.
                if (point_segment_sq_distance(p, a, b) > double(half * half))
                    continue;
                const Point after = ring[j + 1 == ring.size() ? 0 : j + 1];
                const Point u = b - a, w = after - a;
                // The side of the edge on which the vertex after p lies decides the direction. For
                // an edge from (0, 0) to (10, 0) and a next vertex at (5, 5) the cross product is
                // 50, so p moves up. On the line itself it is 0 and p goes to the right-hand side.
                const bool left = int64_t(u.x) * w.y - int64_t(u.y) * w.x > 0;
                const int64_t vx = left ? int64_t(b.x) - a.x : int64_t(a.x) - b.x;
                const int64_t vy = left ? int64_t(b.y) - a.y : int64_t(a.y) - b.y;
                const auto len = int64_t(std::sqrt(double(vx * vx + vy * vy)));
                if (len == 0)
                    continue;
                // The direction turned a quarter left and scaled to the move, truncated towards
                // zero. For v = (3000, 4000) and a move of 6248 the length is 5000 and p shifts by
                // (-4998, 3748).
                p.x = int32_t(p.x + (-vy * move) / len);
                p.y = int32_t(p.y + (vx * move) / len);
            }
        }
    }
}

// A 10 mm square with a slot `gap` wide from its left side to its middle,
// and a comb of teeth `gap` apart along its top, turned by `degrees`.
Polygons slotted_comb(int32_t gap, double degrees) {
    Polygon p({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}});
    for (int32_t k = 0; k < 8; ++k) {
        // Each tooth is `gap` wide, and the step leaves gap + 1000 clear before the next. With a
        // gap of 6248 the tooth's sides are within reach of each other, but the clearance of 7248
        // is not.
        const int32_t x = 10 * mm - 1 * mm - k * (2 * gap + 1000);
        p.points.emplace_back(x, 10 * mm);
        p.points.emplace_back(x, 12 * mm);
        p.points.emplace_back(x - gap, 12 * mm + gap / 3);
        p.points.emplace_back(x - gap, 10 * mm);
    }
    for (const Point q : {Point(0, 10 * mm), Point(0, 5 * mm + gap), Point(5 * mm, 5 * mm + gap),
                          Point(5 * mm, 5 * mm), Point(0, 5 * mm)})
        p.points.push_back(q);
    const double a = degrees * std::numbers::pi / 180.;
    p.rotate_by(std::cos(a), std::sin(a));
    // The square is added after the turn and stays along the axes, so the edges of two polygons
    // share the grid.
    return {p, square_of(-3 * mm, -3 * mm - gap, 2 * mm)};
}

TEST(OutlineRepair, NearContactsPushedAsIfEveryNearbyEdgeWereMeasured) {
    // Gaps about the push's reach of half of 12499, on edges along the axes
    // and across them, where the box of an edge decides alone or not.
    for (const int32_t gap : {6248, 6249, 6250, 6251, 6252, 9000, 12499}) {
        for (const double degrees : {0., 30., 45., 90., 135., 200.}) {
            Polygons fast = slotted_comb(gap, degrees);
            Polygons plain = fast;
            pushApartNearContacts(12499, fast);
            push_apart_measuring_every_edge(12499, plain);
            EXPECT_EQ(fast, plain) << "gap " << gap << ", " << degrees << " degrees";
            // Well within the reach the slot's and the teeth's sides move,
            // well beyond it nothing does (turned, the gaps round by a unit).
            if (gap < 6250 || gap > 6252) {
                // Gaps from 6250 to 6252 are left out because rounding after a turn can put them
                // on either side of the reach; for those only the agreement above counts. 9000 and
                // 12499 are within the radius searched in the grid but beyond the 6250 that
                // triggers a push.
                EXPECT_EQ(fast != slotted_comb(gap, degrees), gap < 6250)
                    << "gap " << gap << ", " << degrees << " degrees";
            }
        }
    }
}

} // namespace
} // namespace Plyvex::Arachne

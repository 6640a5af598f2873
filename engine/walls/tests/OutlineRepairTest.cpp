#include "engine/walls/arachne/OutlineRepair.hpp"
#include "testing/ScaledMillimetre.hpp"

#include <gtest/gtest.h>

namespace Plyvex::Arachne {
namespace {

using testing_support::mm;

Polygon square_of(int32_t x0, int32_t y0, int32_t side) {
    return Polygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

TEST(OutlineRepair, SimplifyKeepsTrianglesAndFlattensSmallTeeth) {
    Polygon triangle({{0, 0}, {10, 0}, {0, 10}});
    simplifyPolygon(triangle, 250000000000, 625000000);
    EXPECT_EQ(triangle.points.size(), 3u);
    Polygon two({{0, 0}, {10 * mm, 0}});
    simplifyPolygon(two, 250000000000, 625000000);
    EXPECT_TRUE(two.points.empty());

    // 3000-unit teeth every 0.1 mm along the bottom of a 20 mm square.
    Polygon teeth;
    for (int32_t x = 0; x < 20 * mm; x += 100000) {
        teeth.points.emplace_back(x, 0);
        teeth.points.emplace_back(x + 50000, -3000);
    }
    teeth.points.emplace_back(20 * mm, 0);
    teeth.points.emplace_back(20 * mm, 20 * mm);
    teeth.points.emplace_back(0, 20 * mm);
    simplifyPolygon(teeth, 250000000000, 625000000);
    EXPECT_LE(teeth.points.size(), 6u);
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
    EXPECT_NEAR(polygons[0].signed_area(), 100e12, 1);
}

TEST(OutlineRepair, StraightVerticesGoButSmallPolygonsStay) {
    Polygon square({{0, 0}, {5 * mm, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}});
    dropStraightVertices(square, 0.005);
    EXPECT_EQ(square.points.size(), 4u);
    for (const Point& p : square.points)
        EXPECT_NE(p, Point(5 * mm, 0));
    Polygon flat({{0, 0}, {5 * mm, 0}, {10 * mm, 0}});
    dropStraightVertices(flat, 0.005);
    EXPECT_EQ(flat.points.size(), 3u);
}

TEST(OutlineRepair, SmallAreasTakeTheirHolesAlong) {
    Polygon small_hole = square_of(3 * mm, 3 * mm, 100000);
    small_hole.orient_clockwise();
    Polygon hole_in_island = square_of(30 * mm + 100, 100, 1000);
    hole_in_island.orient_clockwise();
    Polygons polygons{square_of(0, 0, 10 * mm), small_hole, square_of(30 * mm, 0, 200000),
                      hole_in_island};
    dropSmallAreas(polygons, 0.25 * mm * 0.25 * mm, false);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0], square_of(0, 0, 10 * mm));
    EXPECT_EQ(polygons[1], small_hole);

    Polygons all{square_of(0, 0, 10 * mm), small_hole, square_of(30 * mm, 0, 200000)};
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
    EXPECT_GT(pts[4].y - pts[8].y, 4);
    EXPECT_GT(pts[5].y - pts[7].y, 4);
    pushApartNearContacts(0, polygons);
}

} // namespace
} // namespace Plyvex::Arachne

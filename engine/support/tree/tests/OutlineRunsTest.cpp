// Outline runs answer as the plain scans over every outline do.

#include "engine/support/tree/RunIndexedAreas.hpp"
#include "engine/support/tree/TreeContactGeometry.hpp"
#include "testing/SplitMix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Plyvex {
namespace {

// A ring of `count` points round (cx, cy), clockwise for a hole.
Polygon ring(int32_t cx, int32_t cy, int32_t radius, int count, bool clockwise) {
    Polygon polygon;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * (clockwise ? count - i : i) / count;
        polygon.points.emplace_back(cx + int32_t(std::lround(radius * std::cos(a))),
                                    cy + int32_t(std::lround(radius * std::sin(a))));
    }
    return polygon;
}

TEST(OutlineRuns, NearestPointAndInsideAsThePlainScans) {
    // Long rings (many runs) with holes, a lone point and a two-point ring
    // (a first point but no segment), a repeated point, and query points on
    // a coarse lattice that land on vertices, on edges and on equal
    // distances from several rings. The runs are freed now and then, as a
    // finished layer frees them, and made again by the next search.
    ExPolygons areas(4);
    areas[0].contour = ring(0, 0, 40000, 300, false);
    areas[0].holes = {ring(-12000, 0, 9000, 70, true), ring(15000, 5000, 6000, 7, true)};
    areas[1].contour = ring(100000, 0, 30000, 4, false);
    areas[1].contour.points.push_back(areas[1].contour.points.back());
    areas[2].contour.points = {Point(60000, 60000)};
    areas[3].contour.points = {Point(-60000, 60000), Point(-50000, 60000)};
    // A square, and after it a triangle whose long edge's box holds the
    // query point: the triangle's run is the nearest by its box, yet the
    // square's top lies exactly as far and, coming first, wins.
    ExPolygon square, triangle;
    square.contour.points = {Point(-5000, 180000), Point(5000, 180000), Point(5000, 190000),
                             Point(-5000, 190000)};
    triangle.contour.points = {Point(-6000, 217000), Point(18000, 199000), Point(18000, 230000)};
    areas.push_back(square);
    areas.push_back(triangle);
    const RunIndexedAreas indexed(areas);
    const OutlineRuns runs(areas);
    EXPECT_TRUE(indexed.make_runs());
    EXPECT_FALSE(indexed.make_runs());
    EXPECT_EQ(closest_point_on_expolygons(areas, Point(0, 200000)), Point(0, 190000));
    EXPECT_EQ(indexed.closest_point(Point(0, 200000)), Point(0, 190000));
    testing_support::SplitMix random(31);
    for (int i = 0; i < 4000; ++i) {
        if (i % 1000 == 999)
            indexed.free_runs();
        const Point p(int32_t(random.below(241)) * 1000 - 80000,
                      int32_t(random.below(161)) * 1000 - 80000);
        ASSERT_EQ(indexed.closest_point(p), closest_point_on_expolygons(areas, p)) << p;
        bool inside = false;
        for (const ExPolygon& area : areas)
            inside = inside || area.contains_point(p, false);
        ASSERT_EQ(indexed.contains(p), inside) << p;
        ASSERT_EQ(runs.holds(areas, p), areas_contain(areas, p)) << p;
    }
    // On the vertices of contours and holes, where only the border decides.
    for (const ExPolygon& area : areas) {
        Points vertices = area.contour.points;
        for (const Polygon& hole : area.holes)
            vertices.insert(vertices.end(), hole.points.begin(), hole.points.end());
        for (const Point& p : vertices)
            ASSERT_EQ(runs.holds(areas, p), areas_contain(areas, p)) << p;
    }
    EXPECT_EQ(RunIndexedAreas(ExPolygons()).closest_point(Point(5, 5)), Point(0, 0));
    EXPECT_FALSE(RunIndexedAreas(ExPolygons()).contains(Point(5, 5)));
    EXPECT_FALSE(OutlineRuns(ExPolygons()).holds(ExPolygons(), Point(5, 5)));
}

} // namespace
} // namespace Plyvex

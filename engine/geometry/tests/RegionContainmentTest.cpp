/*
 * Checks containment, overlap and simplification of polygons with holes on shapes small enough to
 * work out by hand. The shapes are picked so that corner points or bounding boxes alone would
 * mislead. The notched square is a shared constant, while the other shapes are local to their
 * test.
 */
#include "engine/geometry/ExPolygon.hpp"

#include "engine/geometry/tests/PolygonFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

using test::clockwise;
using test::rectangle;

// A square with a notch cut down from the top between x = 400 and 600.
const ExPolygon notched(Polygon{
    {0, 0}, {1000, 0}, {1000, 1000}, {600, 1000}, {600, 300}, {400, 300}, {400, 1000}, {0, 1000}});

TEST(RegionContainment, LinesAndPolylines) {
    struct Case {
        const char* name;
        Line line;
        bool inside;
    };
    const Case cases[] = {
        {"inside", Line({100, 100}, {900, 200}), true},
        {"leaves through the notch and comes back", Line({100, 500}, {900, 500}), false},
        {"far away", Line({5000, 5000}, {6000, 5000}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notched.contains_line(c.line), c.inside) << c.name;
    EXPECT_TRUE(notched.contains_polyline(Polyline{{100, 100}, {100, 900}, {300, 900}}));
    // All the points lie in the material, but at y = 900 the line passes above the notch floor at
    // y = 300, so it leaves the shape between x = 400 and 600.
    EXPECT_FALSE(notched.contains_polyline(Polyline{{100, 900}, {900, 900}}));
}

TEST(RegionContainment, OverlapOfRegions) {
    const ExPolygon ring(rectangle(0, 0, 1000, 1000), {clockwise(rectangle(200, 200, 800, 800))});
    const ExPolygon in_hole(rectangle(300, 300, 700, 700));
    const ExPolygon in_material(rectangle(50, 50, 150, 150));
    const ExPolygon crossing(rectangle(900, 900, 1100, 1100));
    const ExPolygon empty;

    // The hole 200..800 holds the square 300..700 whole, so no material is shared although the
    // bounding boxes overlap.
    EXPECT_FALSE(in_hole.overlaps_with(ring));
    EXPECT_FALSE(ring.overlaps_with(in_hole));
    EXPECT_TRUE(in_material.overlaps_with(ring));
    EXPECT_TRUE(ring.overlaps_with(in_material));
    EXPECT_TRUE(crossing.overlaps_with(ring));
    EXPECT_FALSE(empty.overlaps_with(ring));
    EXPECT_FALSE(ring.overlaps_with(empty));

    EXPECT_FALSE(expolygon_sets_overlap({in_hole, empty}, {ring}));
    EXPECT_TRUE(expolygon_sets_overlap({in_hole, crossing}, {ring}));
    EXPECT_FALSE(expolygon_sets_overlap({}, {ring}));
}

TEST(RegionContainment, SimplifyUnitesTheReducedOutlines) {
    const ExPolygon jagged(Polygon{{0, 0}, {500, 1}, {1000, 0}, {1000, 1000}, {0, 1000}},
                           {clockwise(rectangle(200, 200, 800, 800))});
    // The point (500, 1) lies 1 off the line between its neighbours, under the tolerance of 10, so
    // it goes and 4 contour points remain.
    const ExPolygons out = jagged.simplify(10);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].contour.points.size(), 4u);
    EXPECT_EQ(out[0].holes.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0].net_area(), 1000.0 * 1000.0 - 600.0 * 600.0);

    ExPolygons appended{ExPolygon(rectangle(0, 0, 1, 1))};
    jagged.simplify_into(10, appended);
    EXPECT_EQ(appended.size(), 2u);
}

} // namespace
} // namespace Plyvex

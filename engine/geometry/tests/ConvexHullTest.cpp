/*
 * Checks convex hulls built from a loose point list and from the vertices of several polygons
 * together. Whole point lists are compared, so the starting corner and the direction of travel are
 * part of the result, not just the set of corners.
 */
#include "engine/geometry/ConvexHull.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

TEST(ConvexHull, OfPoints) {
    struct Case {
        const char* name;
        Points points;
        Points hull;
    };
    // Hulls run counter-clockwise and leave out points along an edge. Collinear input of three or
    // more distinct points gives its two ends, while an input of just two points gives an empty
    // hull.
    const Case cases[] = {
        {"square with centre and edge midpoints",
         {{5, 5}, {10, 10}, {0, 5}, {0, 0}, {10, 0}, {5, 0}, {0, 10}, {10, 5}, {5, 10}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"repeated points", {{0, 0}, {4, 0}, {0, 0}, {0, 3}, {4, 0}}, {{0, 0}, {4, 0}, {0, 3}}},
        {"lowest of the leftmost first",
         {{3, 9}, {0, 7}, {6, 1}, {0, 2}},
         {{0, 2}, {6, 1}, {3, 9}, {0, 7}}},
        {"one line", {{0, 0}, {2, 2}, {5, 5}, {1, 1}}, {{0, 0}, {5, 5}}},
        {"two points", {{0, 0}, {5, 5}}, {}},
        {"one point repeated", {{3, 3}, {3, 3}, {3, 3}}, {}},
        {"none", {}, {}},
        // Coordinates far apart: the turn test must not overflow 32 bits.
        {"wide",
         {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}, {0, 0}},
         {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convex_hull_of_points(c.points).points, c.hull);
    }
}

TEST(ConvexHull, OfPolygons) {
    const Polygons polygons = {Polygon{{0, 0}, {4, 0}, {4, 4}},
                               Polygon{{10, 10}, {12, 10}, {2, 3}}};
    // One hull spans both polygons: (4, 4) falls inside it and disappears.
    EXPECT_EQ(convex_hull_of_polygons(polygons).points,
              (Points{{0, 0}, {4, 0}, {12, 10}, {10, 10}, {2, 3}}));
    EXPECT_TRUE(convex_hull_of_polygons({}).points.empty());
}

} // namespace
} // namespace Plyvex

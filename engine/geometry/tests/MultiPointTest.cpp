/*
 * Checks the operations shared by open polylines and closed polygons: length, edits, point
 * searches and nearest points on a chain, followed by Douglas-Peucker reduction. The first test
 * feeds each edited chain into the next step, so its expected points build on one another.
 * Coordinates are integers, so scaling also shows how fractions are dropped.
 */
#include "engine/geometry/MultiPoint.hpp"
#include "engine/geometry/Polygon.hpp"
#include "engine/geometry/Polyline.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

TEST(MultiPoint, WholeChainMeasuresAndEdits) {
    Polyline pl{{0, 0}, {0, 0}, {30, 0}, {30, 40}, {30, 40}};
    // Repeated points add nothing: 0 + 30 + 40 + 0.
    EXPECT_DOUBLE_EQ(pl.total_length(), 70);
    EXPECT_TRUE(pl.drop_repeated_points());
    EXPECT_EQ(pl.points, (Points{{0, 0}, {30, 0}, {30, 40}}));
    // The result says whether anything was removed, so a second pass returns false.
    EXPECT_FALSE(pl.drop_repeated_points());
    EXPECT_EQ(extents_of_multipoint(pl), BoundingBox({0, 0}, {30, 40}));

    Polyline moved = pl;
    moved.shift_by({-10, 5});
    EXPECT_EQ(moved.points, (Points{{-10, 5}, {20, 5}, {20, 45}}));
    // Halving 5 and 45 gives 2.5 and 22.5, which are stored as 2 and 22.
    moved.scale_by(0.5);
    EXPECT_EQ(moved.points, (Points{{-5, 2}, {10, 2}, {10, 22}}));
    Polyline turned = pl;
    // A quarter turn counter-clockwise: (0, 0) is 30 left of the pivot and ends 30 below it.
    turned.rotate_about(std::numbers::pi / 2, {30, 0});
    EXPECT_EQ(turned.points, (Points{{30, -30}, {30, 0}, {-10, 0}}));
    // The arguments are a cosine and a sine, not an angle; (-1, 0) is a half turn about the origin
    // and negates each coordinate.
    turned.rotate_by(-1, 0);
    EXPECT_EQ(turned.points, (Points{{-30, 30}, {-30, 0}, {10, 0}}));
}

TEST(MultiPoint, PointSearches) {
    const Polyline pl{{0, 0}, {100, 0}, {100, 100}};
    EXPECT_EQ(pl.index_of_point({100, 0}), 1);
    EXPECT_EQ(pl.index_of_point({1, 0}), -1);
    EXPECT_EQ(pl.index_of_point_within({1, 0}, 0), -1);
    // The limit is exclusive: (100, 0) is exactly 10 away and not found, while at 9 it is.
    EXPECT_EQ(pl.index_of_point_within({100, 10}, 10), -1);
    EXPECT_EQ(pl.index_of_point_within({100, 9}, 10), 1);

    EXPECT_EQ(Point(50, 20).foot_on_chain(pl), Point(50, 0));
    EXPECT_EQ(Point(-5, -5).foot_on_chain(pl), Point(0, 0));
    EXPECT_EQ(Point(120, 60).foot_on_chain(pl), Point(100, 60));

    // Measures walk the segment list: a polygon below three points has none,
    // an open chain of two has one.
    const Polygon two_point_polygon{{0, 0}, {100, 0}};
    EXPECT_EQ(two_point_polygon.total_length(), 0);
    EXPECT_EQ(Point(50, 10).foot_on_chain(two_point_polygon), Point(0, 0));
    const Polyline two_point_polyline{{0, 0}, {100, 0}};
    EXPECT_EQ(two_point_polyline.total_length(), 100);
    EXPECT_EQ(Point(50, 10).foot_on_chain(two_point_polyline), Point(50, 0));
    const Polygon triangle{{0, 0}, {100, 0}, {0, 100}};
    // The closing edge from (0, 100) back to (0, 0) counts, as does the slanted one.
    EXPECT_DOUBLE_EQ(triangle.total_length(), 200 + 100 * std::numbers::sqrt2);

    // A single point forms no segment, and index -1 reports that; otherwise the index is that of
    // the segment's first point.
    EXPECT_EQ(nearest_foot_on_points({{1, 1}}, {0, 0}), std::make_pair(-1, Point(0, 0)));
    // The corner (100, 0) is equally near on both segments: the first wins.
    EXPECT_EQ(nearest_foot_on_points(pl.points, {110, -10}), std::make_pair(0, Point(100, 0)));
    EXPECT_EQ(nearest_foot_on_points(pl.points, {90, 50}), std::make_pair(1, Point(100, 50)));
}

// Both ends are kept, and the farthest point beyond the tolerance splits the chain. In the
// six-point case (50, 100) splits first, then (75, 30), about 8.9 from its chord. (90, 1) is about
// 8.5 from that same chord, but only about 7.0 from the new one between (75, 30) and (100, 0), so
// at tolerance 8 it is dropped. Distances must therefore be measured again after each split.
TEST(MultiPoint, DouglasPeucker) {
    EXPECT_TRUE(reduce_points_douglas_peucker({}, 1).empty());
    EXPECT_EQ(reduce_points_douglas_peucker({{4, 4}}, 1), (Points{{4, 4}}));
    EXPECT_EQ(reduce_points_douglas_peucker({{0, 0}, {1, 0}}, 10), (Points{{0, 0}, {1, 0}}));
    EXPECT_EQ(reduce_points_douglas_peucker({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1),
              (Points{{0, 0}, {30, 0}}));
    // Exactly at the tolerance is dropped, beyond it kept.
    EXPECT_EQ(reduce_points_douglas_peucker({{0, 0}, {50, 10}, {100, 0}}, 10),
              (Points{{0, 0}, {100, 0}}));
    EXPECT_EQ(reduce_points_douglas_peucker({{0, 0}, {50, 11}, {100, 0}}, 10),
              (Points{{0, 0}, {50, 11}, {100, 0}}));
    // Refinement on both sides of the farthest point.
    EXPECT_EQ(reduce_points_douglas_peucker(
                  {{0, 0}, {25, 30}, {50, 100}, {75, 30}, {90, 1}, {100, 0}}, 8),
              (Points{{0, 0}, {25, 30}, {50, 100}, {75, 30}, {100, 0}}));
    // The distance is to the segment, clamped at its ends.
    EXPECT_EQ(reduce_points_douglas_peucker({{0, 0}, {-20, 0}, {10, 0}}, 5),
              (Points{{0, 0}, {-20, 0}, {10, 0}}));
}

} // namespace
} // namespace Plyvex

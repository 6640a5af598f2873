/*
 * Pins the exact orders that chaining gives for points, caller-owned items, regions and polylines.
 * Points and regions come back as index permutations, items as the caller's own pointers, and
 * polylines as the reordered and possibly reversed polylines themselves. An optional start point
 * picks the end at which the chain begins.
 */
#include "engine/geometry/order/OrderingOperations.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(OrderingOperations, EmptyInputs) {
    EXPECT_TRUE(order_points_by_chaining({}).empty());
    EXPECT_TRUE(order_polylines_by_chaining({}).empty());
}

TEST(OrderingOperations, Points) {
    // Without a start point the chain runs from x = 30 down to 0; the start at x = -1 in the next
    // check makes it begin at 0 instead.
    EXPECT_EQ(order_points_by_chaining({{0, 0}, {30, 0}, {10, 0}, {20, 0}}),
              (std::vector<size_t>{1, 3, 2, 0}));
    EXPECT_EQ(order_points_by_chaining({{0, 0}, {30, 0}, {10, 0}, {20, 0}}, Point{-1, 0}),
              (std::vector<size_t>{0, 2, 3, 1}));
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(order_items_by_points<int>({{0, 0}, {100, 0}, {10, 0}}, {&a, &b, &c}),
              (std::vector<int*>{&b, &c, &a}));
    // One point for two items: the counts must match, or the call throws.
    EXPECT_THROW(order_items_by_points<int>({{0, 0}}, {&a, &b}), InvalidArgument);
}

TEST(OrderingOperations, RegionsByTheCentresOfTheirBoxes) {
    // By their first points the order would be 0, 1, 2; by box centres
    // (5, 5), (550, 5) and (410, 5) the long region comes last.
    const ExPolygons regions{ExPolygon(Polygon{{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                             ExPolygon(Polygon{{100, 0}, {1000, 0}, {1000, 10}, {100, 10}}),
                             ExPolygon(Polygon{{400, 0}, {420, 0}, {420, 10}, {400, 10}})};
    EXPECT_EQ(order_expolygons_by_box_centers(regions), (std::vector<size_t>{0, 2, 1}));
    EXPECT_TRUE(order_expolygons_by_box_centers({}).empty());
}

TEST(OrderingOperations, Polylines) {
    Polylines two{Polyline{{0, 0}, {10, 0}}, Polyline{{20, 0}, {30, 0}}};
    const Polylines out = order_polylines_by_chaining(std::move(two));
    ASSERT_EQ(out.size(), 2u);
    // Both polylines are swapped and reversed, 30 to 20 and then 10 to 0, so the gap between them
    // is still 10.
    EXPECT_EQ(out[0].points, (Points{{30, 0}, {20, 0}}));
    EXPECT_EQ(out[1].points, (Points{{10, 0}, {0, 0}}));

    // The improvement reverses the closed polyline; with a start point it
    // does not run.
    auto closed = [] {
        // Builds a fresh value for each call, so that both runs start from the same polylines.
        return Polylines{Polyline{{0, 0}, {10, 0}}, Polyline{{50, 0}, {60, 5}, {50, 0}}};
    };
    const Polylines improved = order_polylines_by_chaining(closed());
    ASSERT_EQ(improved.size(), 2u);
    const Polylines anchored = order_polylines_by_chaining(closed(), Point{0, 0});
    EXPECT_EQ(anchored[0].points, (Points{{0, 0}, {10, 0}}));
    EXPECT_EQ(anchored[1].points, (Points{{50, 0}, {60, 5}, {50, 0}}));
    EXPECT_NE(improved, anchored);
}

} // namespace
} // namespace Plyvex

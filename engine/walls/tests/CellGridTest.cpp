#include "engine/walls/arachne/CellGrid.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Plyvex::Arachne {
namespace {

struct Tagged {
    Point p;
    int tag = 0;
};

struct TaggedPoint {
    Point operator()(const Tagged& t) const { return t.p; }
};

std::vector<int> tags_near(const PointBucketGrid<Tagged, TaggedPoint>& grid, const Point& q,
                           int64_t r, size_t limit = 100) {
    std::vector<int> out;
    grid.nearby(q, r, [&](const Tagged& t) {
        out.push_back(t.tag);
        return out.size() < limit;
    });
    return out;
}

// The walls' ordering and joining follow the visiting order: cells row by
// row from the lowest, each row from the left, a cell's elements in the
// order given; the cells of index 0 span both signs.
TEST(PointBucketGrid, VisitsCellsInRowOrderAndElementsInGivenOrder) {
    const std::vector<Tagged> elements = {{{25, 5}, 1},     {{5, 25}, 2},  {{-15, 5}, 3},
                                          {{5, 5}, 4},      {{-5, -5}, 5}, {{15, 15}, 6},
                                          {{5, -15}, 7},    {{25, 5}, 8},  {{500, 500}, 9},
                                          {{-25, -25}, 10}, {{9, 9}, 11},  {{-25, 25}, 12}};
    const PointBucketGrid<Tagged, TaggedPoint> grid(10, elements);
    // Cells (x / 10, y / 10): rows y = -2, -1, 0, 1, 2 near the origin.
    EXPECT_EQ(tags_near(grid, {0, 0}, 25), (std::vector<int>{10, 7, 3, 4, 5, 11, 1, 8, 6, 12, 2}));
    EXPECT_EQ(tags_near(grid, {5, 5}, 0), (std::vector<int>{4, 5, 11}));
    EXPECT_EQ(tags_near(grid, {0, 0}, 25, 4), (std::vector<int>{10, 7, 3, 4}));
    EXPECT_EQ(tags_near(grid, {500, 500}, 5), (std::vector<int>{9}));
    EXPECT_TRUE(tags_near(grid, {300, 300}, 50).empty());
    EXPECT_TRUE(tags_near(PointBucketGrid<Tagged, TaggedPoint>(10, {}), {0, 0}, 100).empty());
}

// An edge is met once per cell it passes, in the cells' row order.
TEST(SegmentBucketGrid, CollectsEdgesOfNearbyCellsWithRepeats) {
    const Polygons polygons = {Polygon(Points{{1, 1}, {35, 1}, {35, 15}})};
    const SegmentBucketGrid grid(polygons, 10);
    const auto points_near = [&grid](const Point& q, int64_t r, size_t limit) {
        std::vector<uint32_t> points;
        grid.nearby(q, r, [&](const PolygonEdgeIndex& e) {
            points.push_back(e.point);
            return points.size() < limit;
        });
        return points;
    };
    EXPECT_EQ(points_near({5, 5}, 0, 100), (std::vector<uint32_t>{0, 2}));
    // Row 0: cells 1 (edges 0, 2), 2 (0, 2), 3 (0, 1); row 1: cells 2 (2), 3 (1, 2).
    EXPECT_EQ(points_near({30, 5}, 12, 100), (std::vector<uint32_t>{0, 2, 0, 2, 0, 1, 2, 1, 2}));
    // The walk stops where the visitor says so.
    EXPECT_EQ(points_near({30, 5}, 12, 3), (std::vector<uint32_t>{0, 2, 0}));
}

} // namespace
} // namespace Plyvex::Arachne

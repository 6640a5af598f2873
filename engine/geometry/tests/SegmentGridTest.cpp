/*
 * Tests a uniform grid that files contour segments in the cells they cross, and the queries built
 * on it: cell walks, nearest-segment search and a signed distance field. Each test builds a grid
 * from one kind of input, which fixes the box, rows and columns, and then queries it. The walk is
 * first checked against cells listed by hand and later serves to check what a build stored. The
 * contours point into the caller's points, so those must outlive the grid. The distance field has
 * to be computed after the build and before it is sampled.
 */
#include "engine/geometry/SegmentGrid.hpp"

#include "engine/utils/Exception.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plyvex {
namespace {

using Cells = std::vector<std::pair<uint64_t, uint64_t>>; // (row, column)

// An empty 10 x 10 grid of cells of side 10 whose box starts at the origin.
SegmentGrid empty_grid() {
    SegmentGrid grid;
    // The build widens the box by 16 on every side, so 16..84 becomes 0..100, which is 10 cells of
    // side 10 each way.
    grid.set_box(BoundingBox({16, 16}, {84, 84}));
    grid.build_from_point_lists({}, 10, false);
    return grid;
}

Cells walk(const SegmentGrid& grid, Point a, Point b, size_t stop_after = 1000) {
    Cells cells;
    grid.visit_cells_along_segment(a, b, [&](uint64_t row, uint64_t col) {
        cells.emplace_back(row, col);
        // Returning false ends the walk, and the cell just visited is already recorded, so
        // stop_after = 2 yields two cells.
        return cells.size() < stop_after;
    });
    return cells;
}

TEST(SegmentGrid, CellWalkPerQuadrant) {
    const SegmentGrid grid = empty_grid();
    ASSERT_EQ(grid.box().min, Point(0, 0));
    ASSERT_EQ(grid.rows(), 10u);
    ASSERT_EQ(grid.columns(), 10u);
    struct Case {
        const char* name;
        Point a, b;
        Cells cells;
    };
    // A coordinate on a border belongs to the cell above or to the right of it: y = 40 is row 4.
    // The grid is therefore half open, and x = 100 would be column 10, which does not exist, so
    // the far border gives no cells.
    const Case cases[] = {
        {"same cell", {1, 1}, {9, 9}, {{0, 0}}},
        {"right up, general", {5, 5}, {35, 16}, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}},
        // Through cell corners: diagonally right-up and left-down; right-down
        // first enters the cell to the right, left-up the cell above.
        {"right up, corners", {5, 5}, {25, 25}, {{0, 0}, {1, 1}, {2, 2}}},
        {"right down, corners", {5, 25}, {25, 5}, {{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"left up, corners", {25, 5}, {5, 25}, {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
        {"left down, corners", {25, 25}, {5, 5}, {{2, 2}, {1, 1}, {0, 0}}},
        {"left down, general", {35, 16}, {5, 5}, {{1, 3}, {1, 2}, {1, 1}, {0, 1}, {0, 0}}},
        {"right", {5, 40}, {25, 40}, {{4, 0}, {4, 1}, {4, 2}}},
        {"left on a border", {25, 40}, {5, 40}, {{4, 2}, {4, 1}, {4, 0}}},
        {"up", {30, 5}, {30, 25}, {{0, 3}, {1, 3}, {2, 3}}},
        {"down on a border", {30, 25}, {30, 5}, {{2, 3}, {1, 3}, {0, 3}}},
        // Ends outside the grid: only the part inside is walked.
        {"starts outside", {-50, 5}, {25, 5}, {{0, 0}, {0, 1}, {0, 2}}},
        {"ends outside", {75, 95}, {5000, 95}, {{9, 7}, {9, 8}, {9, 9}}},
        {"passes through",
         {-10, -10},
         {200, 200},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
        {"misses", {-50, -50}, {-10, 200}, {}},
        {"on the far border", {100, 5}, {100, 50}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(grid, c.a, c.b), c.cells);
    }
    EXPECT_EQ(walk(grid, {5, 5}, {95, 5}, 2), (Cells{{0, 0}, {0, 1}}));
}

TEST(SegmentGrid, BuildFilesEachSegmentInTheCellsItCrosses) {
    // A closed square given as an open list that repeats its first point, an
    // open chain, and a one-point list that is left out.
    const std::vector<Points> lists = {
        {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}},
        {{150, 200}, {250, 200}},
        {{5, 5}},
    };
    SegmentGrid grid;
    // The left-out point (5, 5) must not stretch the box either: the box starts at 100 - 16 = 84,
    // not at 5 - 16 = -11.
    grid.build_from_point_lists(lists, 50, true);
    ASSERT_EQ(grid.contours().size(), 2u);
    EXPECT_FALSE(grid.contours()[0].open);
    EXPECT_EQ(grid.contours()[0].num_points(), 4u);
    EXPECT_TRUE(grid.contours()[1].open);
    EXPECT_EQ(grid.contours()[1].num_segments(), 1u);
    EXPECT_EQ(grid.box(), BoundingBox({84, 84}, {316, 316}));
    EXPECT_EQ(grid.rows(), 5u); // ceil(232 / 50)
    EXPECT_EQ(grid.columns(), 5u);

    for (uint64_t row = 0; row < grid.rows(); ++row) {
        for (uint64_t col = 0; col < grid.columns(); ++col) {
            Cells here{{row, col}};
            // Walking each segment on its own, contour by contour, gives the (contour, segment)
            // pairs in the order the cell must hold them, so a missing, doubled or misplaced entry
            // fails the comparison.
            std::vector<SegmentGrid::Entry> expected;
            for (size_t c = 0; c < grid.contours().size(); ++c) {
                const GridContour& contour = grid.contours()[c];
                for (size_t i = 0; i < contour.num_segments(); ++i) {
                    const Cells cells = walk(grid, contour.point(i), contour.segment_end(i));
                    if (std::find(cells.begin(), cells.end(), here[0]) != cells.end())
                        expected.emplace_back(c, i);
                }
            }
            const auto entries = grid.cell_entries(row, col);
            EXPECT_EQ(std::vector<SegmentGrid::Entry>(entries.begin(), entries.end()), expected)
                << row << "," << col;
        }
    }
}

TEST(SegmentGrid, BuildsFromPolygonsAndPolylines) {
    const Polygons polygons = {Polygon{{0, 0}, {100, 0}, {100, 100}}, Polygon{{500, 500}},
                               Polygon{}};
    const Polylines polylines = {Polyline{{0, 200}, {100, 200}, {100, 300}, {0, 200}},
                                 Polyline{{0, 400}, {100, 400}}, Polyline{{7, 7}}};

    SegmentGrid lines;
    lines.build_from_lines(polygons, polylines, 50);
    // Polylines are filed before polygons, so the triangle is contour 2. The one-point polygon is
    // dropped here and does not count for the box, whose right side is 100 + 16 = 116.
    ASSERT_EQ(lines.contours().size(), 3u);
    // The polyline that returns to its start is closed without the repeat.
    EXPECT_FALSE(lines.contours()[0].open);
    EXPECT_EQ(lines.contours()[0].num_segments(), 3u);
    EXPECT_TRUE(lines.contours()[1].open);
    EXPECT_EQ(lines.contours()[2].begin, polygons[0].points.data());
    EXPECT_EQ(lines.box(), BoundingBox({-16, -16}, {116, 416}));

    // A one-point polygon stays as a closed contour of one empty segment.
    SegmentGrid grid;
    grid.build_from_polygons(polygons, 50);
    ASSERT_EQ(grid.contours().size(), 2u);
    EXPECT_EQ(grid.contours()[1].num_segments(), 1u);
    EXPECT_EQ(grid.box(), BoundingBox({-16, -16}, {516, 516}));
    // The query sits right on the one-point polygon, yet its segment has no length and is never
    // reported as nearest.
    EXPECT_FALSE(grid.find_closest_point({500, 500}, 100).found());

    SegmentGrid refs;
    refs.build_from_polygon_refs({&polygons[0], &polygons[1], &polygons[2]}, 50);
    ASSERT_EQ(refs.contours().size(), 2u);
    for (uint64_t row = 0; row < grid.rows(); ++row)
        for (uint64_t col = 0; col < grid.columns(); ++col)
            EXPECT_TRUE(
                std::ranges::equal(refs.cell_entries(row, col), grid.cell_entries(row, col)));
}

TEST(SegmentGrid, RefusesBadResolutionAndHugeGrids) {
    const std::vector<Points> lists = {{{0, 0}, {1 << 30, 1 << 30}}};
    for (int32_t resolution : {0, -5}) {
        SegmentGrid grid;
        EXPECT_THROW(grid.build_from_point_lists(lists, resolution, true), InvalidArgument);
        EXPECT_THROW(grid.rasterize_segments(resolution), InvalidArgument);
    }
    SegmentGrid grid;
    const BoundingBox preset({-10, -10}, {10, 10});
    grid.set_box(preset);
    // At resolution 1 the box would need more than 2^30 cells each way. The refusal must come
    // before anything is stored, so the preset box and the zero row count survive.
    EXPECT_THROW(grid.build_from_point_lists(lists, 1, true), InvalidArgument);
    EXPECT_EQ(grid.box(), preset);
    EXPECT_EQ(grid.rows(), 0u);
    // Coordinates spanning the whole 32-bit range still size without overflow.
    const std::vector<Points> extreme = {
        {{std::numeric_limits<int32_t>::min(), 0}, {std::numeric_limits<int32_t>::max(), 0}}};
    // The width is 2^32 - 1, too large for a 32-bit difference, and divided by 2^30 it rounds up
    // to 4. The usual 16 of padding on both sides would make it 5 columns, so the box has to stop
    // at the ends of the range.
    grid.build_from_point_lists(extreme, 1 << 30, true);
    EXPECT_EQ(grid.columns(), 4u);
    EXPECT_EQ(grid.rows(), 1u);
}

// Counter-clockwise square 0..1000 with a clockwise square hole 400..600.
const std::vector<Points> ring = {
    {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
    {{400, 400}, {400, 600}, {600, 600}, {600, 400}},
};

TEST(SegmentGrid, NearestSegmentPointIsSigned) {
    SegmentGrid grid;
    grid.build_from_point_lists(ring, 100, false);
    struct Case {
        Point p;
        int32_t radius;
        size_t contour, segment;
        double distance, t;
        bool on_segment;
    };
    constexpr size_t none = GridClosestPoint::npos;
    // The sign tells the side of the directed edge: left is negative, right is positive. Segment 3
    // of the hole runs from (600, 400) to (400, 400), so (500, 380) is on its left with -20 and
    // (500, 450) on its right with 50. At the corner the distance is hypot(30, 40) = 50, reported
    // as the start of segment 2 with t = 0.
    const Case cases[] = {
        {{500, -30}, 100, 0, 0, 30, 0.5, true}, // outside, below the bottom edge
        {{500, 30}, 100, 0, 0, -30, 0.5, true}, // inside
        {{500, 0}, 100, 0, 0, 0, 0.5, true},    // on the edge
        // Left of the clockwise hole's edges is the material, not the hole.
        {{500, 380}, 100, 1, 3, -20, 0.5, true},
        {{500, 450}, 100, 1, 3, 50, 0.5, true},
        {{1030, 1040}, 100, 0, 2, 50, 0, false}, // nearest is the convex corner (1000, 1000)
        {{500, -300}, 100, none, none, std::numeric_limits<double>::max(), 0, false},
        {{-5000, 500}, 100, none, none, std::numeric_limits<double>::max(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p);
        const GridClosestPoint found = grid.find_closest_point(c.p, c.radius);
        EXPECT_EQ(found.contour_idx, c.contour);
        EXPECT_EQ(found.point_idx, c.segment);
        EXPECT_DOUBLE_EQ(found.distance, c.distance);
        EXPECT_DOUBLE_EQ(found.t, c.t);
        double distance = 12345;
        // Starting from the opposite of the expected value means the check passes only if the call
        // really writes the flag.
        bool on_segment = !c.on_segment;
        EXPECT_EQ(grid.nearest_signed_distance(c.p, c.radius, distance, &on_segment),
                  c.contour != none);
        if (c.contour != none) {
            EXPECT_DOUBLE_EQ(distance, c.distance);
            EXPECT_EQ(on_segment, c.on_segment);
        }
    }
    // Equally near to the bottom and the left edge: the bottom edge comes
    // first in the cell and wins.
    EXPECT_EQ(grid.find_closest_point({20, 20}, 100).point_idx, 0u);
}

TEST(SegmentGrid, BuildsFromRegions) {
    // Contour then holes, region by region; empty outlines are left out,
    // holes of a region without a contour are kept.
    const ExPolygons regions = {
        ExPolygon(Polygon(ring[0]), {Polygon(), Polygon(ring[1])}),
        ExPolygon(Polygon(), {Polygon{{1500, 0}, {1500, 100}, {1600, 100}}}),
        ExPolygon(Polygon{{2000, 0}, {2100, 0}, {2100, 100}}),
    };
    SegmentGrid grid;
    grid.build_from_expolygons(regions, 100);
    // Comparing addresses rather than coordinates shows both the order of the outlines and that
    // the contours refer to the regions' own points.
    const Point* const begins[] = {
        regions[0].contour.points.data(), regions[0].holes[1].points.data(),
        regions[1].holes[0].points.data(), regions[2].contour.points.data()};
    ASSERT_EQ(grid.contours().size(), std::size(begins));
    for (size_t i = 0; i < std::size(begins); ++i) {
        EXPECT_EQ(grid.contours()[i].begin, begins[i]) << i;
        EXPECT_FALSE(grid.contours()[i].open) << i;
    }

    const Polygons same = {regions[0].contour, regions[0].holes[1], regions[1].holes[0],
                           regions[2].contour};
    SegmentGrid polygons;
    polygons.build_from_polygons(same, 100);
    ASSERT_EQ(grid.box(), polygons.box());
    for (uint64_t row = 0; row < grid.rows(); ++row)
        for (uint64_t col = 0; col < grid.columns(); ++col)
            EXPECT_TRUE(
                std::ranges::equal(grid.cell_entries(row, col), polygons.cell_entries(row, col)));

    SegmentGrid one;
    one.build_from_expolygon(regions[0], 100);
    ASSERT_EQ(one.contours().size(), 2u);
    EXPECT_EQ(one.contours()[1].begin, regions[0].holes[1].points.data());
    // Inside the material between the outline and the clockwise hole.
    EXPECT_DOUBLE_EQ(one.find_closest_point({500, 30}, 100).distance, -30);
    EXPECT_THROW(one.build_from_expolygon(regions[0], 0), InvalidArgument);
}

TEST(SegmentGrid, DistanceFieldIsNegativeInsideAndNearTheTrueDistance) {
    SegmentGrid grid;
    grid.build_from_point_lists(ring, 50, false);
    grid.compute_signed_distance_field();
    // The field holds one value per cell corner, hence one more than the cells in each direction.
    ASSERT_EQ(grid.distance_field().size(), (grid.rows() + 1) * (grid.columns() + 1));
    // Signed distance to the ring: negative in the material.
    const auto exact = [](double x, double y) {
        const double ax = std::abs(x - 500);
        const double ay = std::abs(y - 500);
        const double chebyshev = std::max(ax, ay);
        if (chebyshev > 500)
            return std::hypot(std::max(ax - 500, 0.), std::max(ay - 500, 0.));
        if (chebyshev < 100)
            return 100 - chebyshev;
        // In the material the nearer of the outline and the hole counts. The hypot covers points
        // diagonal to a corner of the hole: at (300, 300) both offsets are 100, giving about 141
        // to the hole against 300 to the outline.
        return -std::min(500 - chebyshev,
                         std::hypot(std::max(ax - 100, 0.), std::max(ay - 100, 0.)));
    };
    for (int32_t y = -100; y <= 1100; y += 37) {
        for (int32_t x = -100; x <= 1100; x += 41) {
            const double want = exact(x, y);
            const float got = grid.signed_distance_bilinear({x, y});
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // An error of up to one cell side, 50, is allowed, so closer to an edge than that the
            // interpolated value may fall on either side of zero.
            if (std::abs(want) > 50) {
                EXPECT_EQ(got < 0, want < 0);
            }
            EXPECT_NEAR(got, want, 50);
        }
    }
    // The true distance at (200, 500) is -200 and at the centre of the hole 100, so these bounds
    // leave the same 50 of slack.
    EXPECT_LT(grid.signed_distance_bilinear({200, 500}), -150);
    EXPECT_GT(grid.signed_distance_bilinear({500, 500}), 50);

    // Beyond the grid the overshoot is added to a positive value.
    const int32_t last_x = grid.box().min.x + int32_t(grid.columns()) * grid.resolution() - 1;
    const float at_edge = grid.signed_distance_bilinear({last_x, 500});
    ASSERT_GT(at_edge, 0);
    EXPECT_FLOAT_EQ(grid.signed_distance_bilinear({last_x + 1000, 500}), at_edge + 1000);
}

TEST(SegmentGrid, EmptyGridFindsNothing) {
    SegmentGrid grid = empty_grid();
    grid.compute_signed_distance_field();
    for (float d : grid.distance_field())
        EXPECT_EQ(d, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(grid.find_closest_point({50, 50}, 1000).found());
    double distance = 0;
    EXPECT_FALSE(grid.nearest_signed_distance({50, 50}, 1000, distance));
    // A grid whose distance field was never computed throws on sampling instead of returning a
    // number.
    EXPECT_THROW(SegmentGrid().signed_distance_bilinear({0, 0}), LogicError);
}

} // namespace
} // namespace Plyvex

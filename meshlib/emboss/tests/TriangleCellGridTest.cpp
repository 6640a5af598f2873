// The triangle sample grid against hand-made cases and a brute-force search
// over every triangle, on one and on eight threads.
#include "facetweave/TriangleCellGrid.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "testing/SplitMix.hpp"

namespace {

using facetweave::TriangleCellGrid;
using trimesh::vec3;

// The largest finite float, which the grid reports as the height of a cell without a surface.
constexpr float kGridEmpty = 3.4028235e38f;

// Twice the signed area of a, b and the sample point in x-y, in doubles: positive when the point
// lies left of the line from a to b. For a = (0, 0), b = (1, 0) and the point (0, 1) it is 1.
double gridOrient(const vec3& a, const vec3& b, double sx, double sy) {
    return (double(b[0]) - a[0]) * (sy - a[1]) - (double(b[1]) - a[1]) * (sx - a[0]);
}

// Every triangle tested at every cell's sample point, without any range.
std::vector<std::uint32_t> gridBruteForce(const std::vector<TriangleCellGrid::Triangle>& tris,
                                          double sx, double sy) {
    std::vector<std::uint32_t> out;
    for (std::size_t k = 0; k < tris.size(); ++k) {
        const auto& t = tris[k];
        // The signs are flipped so that the inside of a clockwise triangle passes; points inside a
        // counter-clockwise one fail. The small negative bound lets a point on an edge count as
        // inside despite rounding.
        if (-gridOrient(t.p0, t.p1, sx, sy) >= -1e-6 && -gridOrient(t.p1, t.p2, sx, sy) >= -1e-6 &&
            -gridOrient(t.p2, t.p0, sx, sy) >= -1e-6) {
            // Indices come out in ascending order, and the comparison with the grid's lists
            // depends on it.
            out.push_back(std::uint32_t(k));
        }
    }
    return out;
}

// Corners scatter around a random centre with no regard to winding, so the set can mix triangles
// that face either way. With `unit()` between 0 and 1, z stays below 6.
std::vector<TriangleCellGrid::Triangle> gridRandomTriangles(std::uint64_t seed, int count) {
    testing_support::SplitMix rng(seed);
    std::vector<TriangleCellGrid::Triangle> tris;
    for (int k = 0; k < count; ++k) {
        const vec3 c(float(rng.unit() * 10), float(rng.unit() * 10), float(rng.unit() * 5));
        TriangleCellGrid::Triangle t;
        t.p0 = c + vec3(float(rng.unit() * 4 - 2), float(rng.unit() * 4 - 2), float(rng.unit()));
        t.p1 = c + vec3(float(rng.unit() * 4 - 2), float(rng.unit() * 4 - 2), float(rng.unit()));
        t.p2 = c + vec3(float(rng.unit() * 4 - 2), float(rng.unit() * 4 - 2), float(rng.unit()));
        tris.push_back(t);
    }
    return tris;
}

} // namespace

TEST(TriangleCellGrid, ClockwiseTriangleOverTheWholeRectangle) {
    // Clockwise in x-y, reaching well past the 4 x 4 rectangle; a tilted plane.
    const std::vector<TriangleCellGrid::Triangle> tris = {
        {vec3(-10, -10, 1), vec3(-10, 30, 1), vec3(30, -10, 5)}};
    // Arguments are rows, columns, maxX, minX, maxY, minY, with each maximum before its minimum.
    // The cells here are 1 x 1.
    TriangleCellGrid grid(&tris, 4, 4, 4, 0, 4, 0);
    grid.fill();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(grid.cellTriangles(i, j), std::vector<std::uint32_t>{0}) << i << "," << j;
            // z = 1 + (x + 10) / 10 on this plane, at the cell centre.
            EXPECT_NEAR(grid.surfaceHeight(i, j), 1.0 + (i + 0.5 + 10) / 10.0, 1e-5);
        }
    }
}

// The winding alone decides: this triangle covers most of the rectangle, yet no cell may list it.
// Reads outside the grid must give the same empty height.
TEST(TriangleCellGrid, CounterClockwiseEmptyEdgeAndOutsideCells) {
    // Counter-clockwise, its edges through no sample point.
    const std::vector<TriangleCellGrid::Triangle> ccw = {
        {vec3(0.1f, 0.1f, 0), vec3(3.9f, 0.1f, 0), vec3(0.1f, 3.9f, 0)}};
    TriangleCellGrid grid(&ccw, 4, 4, 4, 0, 4, 0);
    grid.fill();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(grid.cellTriangles(i, j).empty()) << i << "," << j;
            EXPECT_EQ(grid.surfaceHeight(i, j), kGridEmpty);
        }
    }
    EXPECT_EQ(grid.surfaceHeight(-1, 0), kGridEmpty) << "outside the grid";
    EXPECT_EQ(grid.surfaceHeight(0, 4), kGridEmpty) << "outside the grid";

    // Largest x exactly maxX: the last column, never one beyond.
    const std::vector<TriangleCellGrid::Triangle> edge = {
        {vec3(3.2f, 0, 2), vec3(3.2f, 4, 2), vec3(4, 0, 2)}};
    // With 1 mm columns, x = 4 divides to column 4, while the last one is 3. Column 3 is sampled
    // at x = 3.25, just inside the triangle's left edge at 3.2.
    TriangleCellGrid last(&edge, 4, 4, 4, 0, 4, 0);
    last.fill();
    EXPECT_EQ(last.cellTriangles(3, 0), std::vector<std::uint32_t>{0});
    EXPECT_EQ(last.surfaceHeight(3, 0), 2.0f);
}

TEST(TriangleCellGrid, LowestOfStackedSurfacesOverACell) {
    // A steep face whose lowest corner is lowest passes at z 10 to 12 over
    // the cells; a flat face at z 3 lies between it and the cells.
    const std::vector<TriangleCellGrid::Triangle> tris = {
        {vec3(-10, -10, 0), vec3(-10, 30, 0), vec3(30, -10, 40)},
        {vec3(-10, -10, 3), vec3(-10, 30, 3), vec3(30, -10, 3)}};
    // The steep plane is z = x + 10, so 10.5 to 13.5 at the cell centres, though its lowest corner
    // is at 0. Taking the height from the face with the lowest corner would give those values
    // instead of 3.
    TriangleCellGrid grid(&tris, 4, 4, 4, 0, 4, 0);
    grid.fill();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(grid.surfaceHeight(i, j), 3.0f) << i << "," << j;
        }
    }
}

TEST(TriangleCellGrid, ZeroExtentGivesAnEmptyGrid) {
    const std::vector<TriangleCellGrid::Triangle> tris = {
        {vec3(-10, -10, 1), vec3(-10, 30, 1), vec3(30, -10, 5)}};
    // The cases are a zero width, zero rows and a NaN bound. NaN makes every ordered comparison
    // false, so a test such as maxX <= minX would let it through.
    for (const auto& [maxX, minX, rows] : {std::tuple{2.0f, 2.0f, 4}, std::tuple{4.0f, 0.0f, 0},
                                           std::tuple{std::nanf(""), 0.0f, 4}}) {
        TriangleCellGrid grid(&tris, rows, 4, maxX, minX, 4, 0);
        grid.fill();
        EXPECT_EQ(grid.rows() * grid.columns(), 0);
        // Even index (0, 0) is outside an empty grid and must give the empty height.
        EXPECT_EQ(grid.surfaceHeight(0, 0), kGridEmpty);
    }
}

TEST(TriangleCellGrid, EqualsBruteForceOnRandomTrianglesOnOneAndEightThreads) {
    const std::vector<TriangleCellGrid::Triangle> tris = gridRandomTriangles(79, 3000);
    // Unequal counts make a swap of rows and columns show up in the results.
    const int columns = 37, rows = 23;
    const float minX = 0.5f, maxX = 9.5f, minY = 1.0f, maxY = 8.0f;
    std::vector<std::vector<std::uint32_t>> lists[2];
    std::vector<float> heights[2];
    const int threads[2] = {1, 8};
    for (int run = 0; run < 2; ++run) {
        // The limit holds only while this object lives, so it must be declared before `fill` and
        // ends with each pass.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads[run]);
        TriangleCellGrid grid(&tris, rows, columns, maxX, minX, maxY, minY);
        grid.fill();
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                lists[run].push_back(grid.cellTriangles(i, j));
                heights[run].push_back(grid.surfaceHeight(i, j));
            }
        }
    }
    // Exact equality of lists, their order and the float heights: the thread count must leave no
    // trace in the result.
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(heights[0], heights[1]);

    const double cw = (double(maxX) - minX) / columns;
    const double ch = (double(maxY) - minY) / rows;
    int nonEmpty = 0;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Matches the order in which the lists were pushed, column by column: cell (2, 5) is
            // entry 2 * 23 + 5 = 51.
            const std::size_t c = std::size_t(i) * rows + j;
            // Cells are sampled a quarter of the way in, not at the centre: cell (0, 0) at about
            // (0.561, 1.076), with cells about 0.243 wide and 0.304 high.
            const std::vector<std::uint32_t> want =
                gridBruteForce(tris, minX + (i + 0.25) * cw, minY + (j + 0.25) * ch);
            ASSERT_EQ(lists[0][c], want) << "cell " << i << "," << j;
            if (want.empty()) {
                EXPECT_EQ(heights[0][c], kGridEmpty);
                // The search below starts from `want[0]`, which an empty list does not have.
                continue;
            }
            ++nonEmpty;
            // The lowest triangle by its lowest corner, first on a tie.
            std::uint32_t best = want[0];
            auto lowZ = [&](std::uint32_t k) {
                return std::min({tris[k].p0[2], tris[k].p1[2], tris[k].p2[2]});
            };
            for (std::uint32_t k : want) {
                // The strict comparison keeps the earlier index on a tie.
                if (lowZ(k) < lowZ(best))
                    best = k;
            }
            // Only bounds are checked. No point of a triangle lies below its lowest corner, and
            // `best` has the lowest one in the list; the upper bound of 10 tells a real height
            // from the empty value.
            EXPECT_GE(heights[0][c], lowZ(best));
            EXPECT_LT(heights[0][c], 10.0f);
        }
    }
    // Guards against a hollow pass, in which nearly all cells are empty on both sides: more than
    // 212 of the 851 must hold a triangle.
    EXPECT_GT(nonEmpty, columns * rows / 4) << "the random triangles cover the grid";
}

/*
 * Checks three helpers: a test of two segments for crossing, a visitor that applies such a test
 * cell by cell along a segment through a grid, and a loop body that chains polylines for a range
 * of indices. The visitor's return value steers the grid's walk, and its result is read from the
 * visitor afterwards.
 */
#include "engine/geometry/ops/PolylineChainingBody.hpp"
#include "engine/geometry/ops/SegmentCrossingVisitor.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

// Touching counts when an end lies on the other segment's interior. A shared end point counts only
// if the segments are collinear: (10, 0) joining (10, 0)-(15, 5) is no crossing, but (0, 10)
// joining (0, 10)-(0, 20) is.
TEST(SegmentsCross, Cases) {
    struct Case {
        const char* name;
        Point s, e, a, b;
        bool cross;
    };
    const Case cases[] = {
        {"interiors cross", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"ends on the interior", {0, 0}, {10, 0}, {5, 5}, {5, 0}, true},
        {"starts on the interior", {0, 0}, {10, 0}, {5, 0}, {5, -5}, true},
        {"shared end point only", {0, 0}, {10, 0}, {10, 0}, {15, 5}, false},
        {"apart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
        {"beyond the end", {0, 0}, {10, 0}, {11, -5}, {11, 5}, false},
        {"collinear, overlapping", {0, 0}, {10, 0}, {5, 0}, {20, 0}, true},
        {"collinear, touching", {0, 0}, {0, 10}, {0, 10}, {0, 20}, true},
        {"collinear, apart", {0, 0}, {10, 10}, {11, 11}, {20, 20}, false},
        {"collinear, contained", {0, 0}, {10, 0}, {8, 0}, {2, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segments_cross(c.s, c.e, c.a, c.b), c.cross);
        // Swapping the two segments must not change the answer.
        EXPECT_EQ(segments_cross(c.a, c.b, c.s, c.e), c.cross);
    }
}

TEST(SegmentCrossingVisitor, StopsAtTheFirstCellWithACrossing) {
    // A square outline 1000..2000 and a thin wall at x = 1500, in cells of 100
    // starting at 984.
    const std::vector<Points> outlines = {
        {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}},
        {{1500, 1200}, {1510, 1200}, {1510, 1800}, {1500, 1800}},
    };
    SegmentGrid grid;
    grid.build_from_point_lists(outlines, 100, false);

    struct Case {
        const char* name;
        Point a, b;
        bool crossed;
        // Cells looked at, the stopping one included. From x = 1200 to the wall at 1500 the
        // columns are (1200 - 984) / 100 = 2 to 5, so 4 cells; going on to 1900 would make 8.
        size_t visited;
    };
    const Case cases[] = {
        {"into the wall", {1200, 1500}, {1900, 1500}, true, 4},
        {"ends on the wall", {1200, 1500}, {1500, 1500}, true, 4},
        {"out through the bottom", {1200, 1100}, {1200, 900}, true, 2},
        {"beside the wall", {1200, 1100}, {1400, 1900}, false, 11},
        {"empty cells only", {1100, 1300}, {1300, 1300}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentCrossingVisitor visitor{grid, c.a, c.b};
        size_t visited = 0;
        // The wrapper counts calls and must pass the visitor's answer on, as that ends the walk.
        // It captures by reference, so the flag is set on the object checked below.
        grid.visit_cells_along_segment(c.a, c.b, [&](uint64_t row, uint64_t col) {
            ++visited;
            return visitor(row, col);
        });
        EXPECT_EQ(visitor.crossed, c.crossed);
        EXPECT_EQ(visited, c.visited);
    }
}

TEST(PolylineChainingBody, ReplacesOnlyItsElementsAndDropsInputSpans) {
    Polylines input = {Polyline{{0, 0}, {10, 0}}, Polyline{{0, 5}, {10, 5}, {20, 5}},
                       Polyline{{0, 9}, {10, 9}}};
    input[1].fitting = {FittedSpan::linear(0, 2)};
    // Placeholders in each slot show which ones the body writes; the half-open range 1 to 2 covers
    // slot 1 alone.
    std::vector<Polylines> output(3, Polylines{Polyline{{7, 7}, {8, 8}}});
    const PolylineChainingBody body{output, input};
    body(tbb::blocked_range<size_t>(1, 2));

    EXPECT_EQ(output[0], Polylines{Polyline({{7, 7}, {8, 8}})});
    EXPECT_EQ(output[2], Polylines{Polyline({{7, 7}, {8, 8}})});
    ASSERT_EQ(output[1].size(), 1u);
    const Points& chained = output[1][0].points;
    // Chaining may reverse a polyline, so either direction is accepted.
    EXPECT_TRUE(chained == input[1].points || chained == (Points{{20, 5}, {10, 5}, {0, 5}}));
    EXPECT_EQ(input[1].points, (Points{{0, 5}, {10, 5}, {20, 5}}));
    // The body changes its input: the points stay, but the fitted spans are gone after the call.
    EXPECT_TRUE(input[1].fitting.empty());
}

} // namespace
} // namespace Plyvex

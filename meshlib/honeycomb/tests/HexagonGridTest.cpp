/*
 * Tests how a hexagon grid is laid out and how its cells are linked. GenerateHexagonsGridArray
 * creates cells with centres, corner points and cube coordinates; GenerateHexagonNeighbors then
 * adds a record per point, finds the cell across each side, narrows the height spans and marks
 * walls that can take a hole. Expected values come from plain geometry, from small tables, and for
 * random partly clipped grids from a separate reference, literalHexagonLinks. Linking changes the
 * cells in place, so tests that compare runs copy the cells first.
 */
#include "facetweave/HexagonGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshlib/honeycomb/tests/LiteralHexagonNeighbors.h"
#include "testing/SplitMix.hpp"

using facetweave::ColumnarHoleParam;
using facetweave::HexagonArrayParam;
using facetweave::HexaPolygons;

namespace {

// The origin's x and y place cell 0, while its z goes to the corner points and the centres stay at
// z = 0. Three different values make a mixed-up axis visible.
HexagonArrayParam gridRequest(int rows, int columns, double radius = 2.0, double wall = 0.5) {
    HexagonArrayParam p;
    p.origin = trimesh::vec3(1.0f, 20.0f, 0.25f);
    p.rows = rows;
    p.columns = columns;
    p.radius = radius;
    p.wallWidth = wall;
    return p;
}

// The cell whose centre lies nearest to the given point, or -1.
int cellNear(const HexaPolygons& cells, float x, float y) {
    // Accepts a centre within 0.001 of the point. Cells in these grids lie much further apart, so
    // at most one can match.
    for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
        const auto& c = cells.polygons[i].center;
        if (std::hypot(c[0] - x, c[1] - y) < 1e-3f) {
            return int(i);
        }
    }
    return -1;
}

} // namespace

TEST(HexagonGrid, OneRowOfThreeHasCubeCoordinatesAndOddColumnSitsLower) {
    const HexaPolygons cells = facetweave::GenerateHexagonsGridArray(gridRequest(1, 3));
    ASSERT_EQ(cells.polygons.size(), 3u);
    EXPECT_TRUE(cells.closeTop);
    EXPECT_TRUE(cells.closeBottom);
    EXPECT_TRUE(cells.topFaces.empty());
    // The wall takes wall/sqrt(3) off the corner radius: 2 - 0.2887 = 1.7113. Cell spacing still
    // follows the full radius of 2.
    const float R = float(2.0 - 0.5 / std::sqrt(3.0));
    EXPECT_NEAR(cells.radius, R, 1e-6);
    // The three coordinates of a cell add up to 0. Going down into the odd column lowers the
    // second one, and going back up into column 2 lowers the third.
    EXPECT_EQ(cells.polygons[0].coord, trimesh::ivec3(0, 0, 0));
    EXPECT_EQ(cells.polygons[1].coord, trimesh::ivec3(1, -1, 0));
    EXPECT_EQ(cells.polygons[2].coord, trimesh::ivec3(2, -1, -1));
    // Half the distance between two cells of one column, 1.732 of 3.464, which is how far odd
    // columns are shifted down.
    const float D = 2.0f * 0.8660254f;
    EXPECT_NEAR(cells.polygons[1].center[1], 20.0f - D, 1e-5);
    EXPECT_NEAR(cells.polygons[2].center[1], 20.0f, 1e-5);
    EXPECT_NEAR(cells.polygons[1].center[0], 1.0f + 3.0f, 1e-5);
    for (const auto& c : cells.polygons) {
        EXPECT_TRUE(c.complete);
        EXPECT_EQ(c.center[2], 0.0f);
        ASSERT_EQ(c.points.size(), 6u);
        EXPECT_NEAR(c.points[0][0], c.center[0] + R, 1e-5); // corner 0 on the +x side
        EXPECT_NEAR(c.points[1][1], c.center[1] + R * 0.8660254f, 1e-5);
        for (const auto& p : c.points) {
            EXPECT_EQ(p[2], 0.25f);
        }
        EXPECT_TRUE(c.neighbors.empty());
        EXPECT_TRUE(c.pointToCorner.empty());
    }
}

TEST(HexagonGrid, DegenerateRequestsGiveNoCells) {
    struct Case {
        int rows, columns;
        double radius, wall;
    };
    // With radius 1, a wall of sqrt(3) shrinks the cells to radius 0 and a wall of 5 would take
    // them to about -1.89. Neither leaves a cell, and the reported radius must still not be
    // negative.
    for (const Case c : {Case{1, 0, 2.0, 0.5}, Case{0, 3, 2.0, 0.5}, Case{-2, 3, 2.0, 0.5},
                         Case{2, 2, 1.0, std::sqrt(3.0)}, Case{2, 2, 1.0, 5.0}}) {
        const HexaPolygons cells =
            facetweave::GenerateHexagonsGridArray(gridRequest(c.rows, c.columns, c.radius, c.wall));
        EXPECT_TRUE(cells.polygons.empty()) << c.rows << "x" << c.columns << " wall " << c.wall;
        EXPECT_TRUE(cells.closeTop && cells.closeBottom);
        EXPECT_GE(cells.radius, 0.0f);
        HexaPolygons copy = cells;
        // Linking must also accept a grid without cells.
        facetweave::GenerateHexagonNeighbors(copy, ColumnarHoleParam{});
        EXPECT_TRUE(copy.polygons.empty());
    }
}

TEST(HexagonGrid, NeighborDirectionTable) {
    const trimesh::ivec3 o(3, -1, -2);
    // Row d is the step to the cell across side d. Rows d and d + 3 are negatives of each other,
    // which is why the reverse lookup gives (d + 3) % 6.
    const int steps[6][3] = {{1, 0, -1}, {0, 1, -1}, {-1, 1, 0},
                             {-1, 0, 1}, {0, -1, 1}, {1, -1, 0}};
    for (int d = 0; d < 6; ++d) {
        const trimesh::ivec3 b(o[0] + steps[d][0], o[1] + steps[d][1], o[2] + steps[d][2]);
        EXPECT_EQ(facetweave::neighborDirection(o, b), d);
        EXPECT_EQ(facetweave::neighborDirection(b, o), (d + 3) % 6);
    }
    // Not neighbours: the cell itself and two cells that lie two steps away, the last one straight
    // along direction 0.
    EXPECT_EQ(facetweave::neighborDirection(o, o), -1);
    EXPECT_EQ(facetweave::neighborDirection(trimesh::ivec3(0, 0, 0), trimesh::ivec3(2, -1, -1)),
              -1);
    EXPECT_EQ(facetweave::neighborDirection(trimesh::ivec3(0, 0, 0), trimesh::ivec3(2, 0, -2)), -1);
}

TEST(HexagonGrid, NeighboursLinkInteriorEdgesAndLeaveTheBorderOpen) {
    HexaPolygons cells = facetweave::GenerateHexagonsGridArray(gridRequest(4, 5));
    facetweave::GenerateHexagonNeighbors(cells, ColumnarHoleParam{});
    // Centres of touching cells lie 2 * sqrt(3) = 3.464 apart, whatever the wall width.
    const float pitch = float(2.0 * std::sqrt(3.0));
    int interior = 0;
    for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
        const auto& c = cells.polygons[i];
        ASSERT_EQ(c.neighbors.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(c.pointToCorner.at(k), k);
            EXPECT_EQ(c.sideToEdge.at(k), k);
            // Side k faces 30 + 60k degrees.
            const double a = (30.0 + 60.0 * k) * M_PI / 180.0;
            // Finds the expected neighbour from positions alone, without using cube coordinates.
            // The -1 for an empty place is also what a record holds when no cell lies across.
            const int across = cellNear(cells, c.center[0] + float(pitch * std::cos(a)),
                                        c.center[1] + float(pitch * std::sin(a)));
            const auto& r = c.neighbors[std::size_t(k)];
            EXPECT_EQ(r.sideNeighbor, across) << "cell " << i << " edge " << k;
            EXPECT_EQ(r.neighbor, across);
            EXPECT_EQ(r.cornerNeighbor, -1);
            EXPECT_FALSE(r.holeFits);
            interior += across >= 0;
        }
    }
    // 4 x 5 cells: 3 vertical pairs per column, 2 * 4 - 1 diagonal pairs per
    // pair of columns, each pair seen from both cells.
    EXPECT_EQ(interior, 2 * (5 * 3 + 4 * 7));

    HexaPolygons again = cells;
    // Linking cells that are already linked must add no map entries or records and keep the same
    // neighbours.
    facetweave::GenerateHexagonNeighbors(again, ColumnarHoleParam{});
    for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
        EXPECT_EQ(again.polygons[i].pointToCorner, cells.polygons[i].pointToCorner);
        EXPECT_EQ(again.polygons[i].neighbors.size(), cells.polygons[i].neighbors.size());
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(again.polygons[i].neighbors[k].neighbor,
                      cells.polygons[i].neighbors[k].neighbor);
        }
    }
}

TEST(HexagonGrid, ExistingRecordsAreKeptAndShortOnesSizedToThePoints) {
    HexaPolygons cells = facetweave::GenerateHexagonsGridArray(gridRequest(1, 2));
    // Two records for six points: four must be added while record 1 keeps its height.
    cells.polygons[0].neighbors.resize(2);
    cells.polygons[0].neighbors[1].topZ = 4.0f;
    cells.polygons[1].points.resize(4);
    // The flag decides whether identity maps are filled in; with four points, they would name
    // corners the cell lacks.
    cells.polygons[1].complete = false;
    facetweave::GenerateHexagonNeighbors(cells, ColumnarHoleParam{});
    EXPECT_EQ(cells.polygons[0].neighbors.size(), 6u);
    EXPECT_EQ(cells.polygons[0].neighbors[1].topZ, 4.0f);
    EXPECT_EQ(cells.polygons[1].neighbors.size(), 4u);
    EXPECT_TRUE(cells.polygons[1].sideToEdge.empty()); // incomplete cells get no maps
}

TEST(HexagonGrid, SpansMergeAndHolesFitOnlyWhenEnabled) {
    // Two cells sharing side 0 / side 3, spans differing per point.
    HexaPolygons cells = facetweave::GenerateHexagonsGridArray(gridRequest(1, 2, 4.0, 0.5));
    for (auto& c : cells.polygons) {
        // Spans narrow as i grows: point 0 has 0 to 12 and point 5 has 2.5 to 7.
        c.neighbors.resize(6);
        for (std::size_t i = 0; i < 6; ++i) {
            c.neighbors[i].bottomZ = 0.5f * float(i);
            c.neighbors[i].topZ = 12.0f - float(i);
        }
    }
    ColumnarHoleParam holes;
    holes.holeRatio = 0.5f;
    holes.holeStart = 1.0f;
    holes.holeGap = 1.0f;
    for (bool enable : {false, true}) {
        // Linking overwrites the spans, so without a fresh copy the second round would merge
        // values that are already merged.
        HexaPolygons c = cells;
        holes.enableHoles = enable;
        facetweave::GenerateHexagonNeighbors(c, holes);
        // Cell 1 lies in direction 5 of cell 0 (odd column sits lower).
        const auto& r0 = c.polygons[0].neighbors[5];
        const auto& r1 = c.polygons[1].neighbors[2];
        EXPECT_EQ(r0.sideNeighbor, 1);
        EXPECT_EQ(r1.sideNeighbor, 0);
        EXPECT_EQ(r0.bottomZ, 2.5f); // max of points 5 and 0
        EXPECT_EQ(r0.topZ, 7.0f);    // min of points 5 and 0
        // Cell 1 merges its own points 2 and 3: bottom max(1, 1.5) and top min(10, 9). The two
        // records of a shared wall can therefore hold different spans.
        EXPECT_EQ(r1.bottomZ, 1.5f);
        EXPECT_EQ(r1.topZ, 9.0f);
        EXPECT_EQ(r0.holeFits, enable);
        EXPECT_EQ(r1.holeFits, enable);
        // No cell lies across side 0, so it gets no hole even when holes are enabled.
        EXPECT_FALSE(c.polygons[0].neighbors[0].holeFits);
    }
}

TEST(HexagonGrid, HoleFitTestLowAndPeriodicCases) {
    ColumnarHoleParam p;
    p.holeStart = 1.0f;
    p.holeRatio = 1.0f;
    p.holeGap = 2.0f;
    const facetweave::HoleLayout L(2.0f, p); // W 1, P 4, z0 2, T0 3
    EXPECT_EQ(L.W, 1.0f);
    EXPECT_EQ(L.P, 4.0f);
    EXPECT_EQ(L.z0, 2.0f);
    EXPECT_EQ(L.T0, 3.0f);
    EXPECT_EQ(L.H, 2.0f);
    using facetweave::WallHoleFit;
    struct Case {
        float lo, hi;
        WallHoleFit fit;
    };
    // The comparisons are strict, so a span that just touches the limit gets no hole. In the last
    // case the middle, 50, is exactly a hole centre: z(12) = 2 + 12 * 4.
    for (const Case c : {Case{0.0f, 3.5f, WallHoleFit::Low},      // mid 1.75, T0 - mid 1.25 < 1.75
                         Case{0.0f, 3.0f, WallHoleFit::None},     // just touches T0
                         Case{4.5f, 7.5f, WallHoleFit::Periodic}, // mid 6 = z(1), 1 < 1.5
                         Case{4.9f, 7.1f, WallHoleFit::Periodic}, // W 1 < half 1.1
                         Case{5.0f, 7.0f, WallHoleFit::None},     // half 1 equals W
                         Case{0.0f, 100.0f, WallHoleFit::Periodic}}) {
        EXPECT_EQ(facetweave::wallHoleFit(c.lo, c.hi, L), c.fit) << c.lo << ".." << c.hi;
    }
    ColumnarHoleParam flat;
    flat.holeRatio = 0.0f;
    // A ratio of 0 leaves no hole to place, so even a span of 4 units gives None.
    const facetweave::HoleLayout Z(2.0f, flat);
    EXPECT_EQ(facetweave::wallHoleFit(5.0f, 9.0f, Z), WallHoleFit::None);
}

TEST(HexagonGrid, HashedLinksEqualTheAllPairsMatricesOnRandomGrids) {
    // The fixed seed lets a failing round be repeated.
    testing_support::SplitMix rng(78);
    for (int round = 0; round < 12; ++round) {
        HexaPolygons cells = facetweave::GenerateHexagonsGridArray(
            gridRequest(1 + int(rng.below(7)), 1 + int(rng.below(8))));
        // Drop some cells, clip others: partial maps, fewer points.
        std::vector<facetweave::HexaPolygon> kept;
        for (auto& c : cells.polygons) {
            if (rng.below(6) == 0) {
                continue;
            }
            if (rng.below(3) == 0) {
                c.complete = false;
                const int n = 3 + int(rng.below(5));
                // Gives three to seven points: a smaller count cuts the hexagon's list short, and
                // a seventh point is filled in with the centre.
                c.points.resize(std::size_t(n), c.center);
                for (int k = 0; k < n; ++k) {
                    // -1 marks a point that is not a corner of the full hexagon, and such points
                    // get no reverse entry below.
                    const int corner = rng.below(3) == 0 ? -1 : int(rng.below(6));
                    c.pointToCorner.emplace(k, corner);
                    // Two points may draw the same corner. emplace then keeps the first, so the
                    // reverse map can hold fewer entries than pointToCorner; the side maps behave
                    // alike.
                    if (corner >= 0) {
                        c.cornerToPoint.emplace(corner, k);
                    }
                    const int side = rng.below(3) == 0 ? -1 : int(rng.below(6));
                    c.edgeToSide.emplace(k, side);
                    if (side >= 0) {
                        c.sideToEdge.emplace(side, k);
                    }
                }
            }
            kept.push_back(c);
        }
        cells.polygons = kept;
        // Copied before either linker runs, as both write their links into the cells they are
        // given.
        HexaPolygons literal = cells;
        facetweave::honeycomb_test::literalHexagonLinks(literal);
        facetweave::GenerateHexagonNeighbors(cells, ColumnarHoleParam{});
        ASSERT_EQ(literal.polygons.size(), cells.polygons.size());
        for (std::size_t i = 0; i < cells.polygons.size(); ++i) {
            const auto& a = cells.polygons[i].neighbors;
            const auto& b = literal.polygons[i].neighbors;
            // The sizes must agree before the loop indexes both lists with the same k.
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(a[k].sideNeighbor, b[k].sideNeighbor) << round << ":" << i << "/" << k;
                EXPECT_EQ(a[k].cornerNeighbor, b[k].cornerNeighbor)
                    << round << ":" << i << "/" << k;
            }
        }
    }
}

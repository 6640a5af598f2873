/*
 * Checks meshes drawn around polygon outlines, with a tube along each edge or a sphere on each
 * point, and then the lookups and conversions on hexagon cells. The mesh tests pin exact vertex
 * and face indices, so a change in ring order or block layout fails them even if the shape stays
 * the same. The cell tests build a small grid, generate its neighbours and then query it by index
 * and direction. Out-of-range input has to give an empty result. The last test covers
 * simplification of integer paths, done in place.
 */
#include "facetweave/TriPolygonMesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "facetweave/HexaPolygonQueries.h"
#include "facetweave/HexagonGrid.h"
#include "meshlib/honeycomb/tests/MeshEdgeCheck.h"

using facetweave::TriPolygon;
using facetweave::TriPolygons;

namespace {

void expectNear(const trimesh::vec3& a, const trimesh::vec3& b) {
    EXPECT_NEAR(a[0], b[0], 1e-5);
    EXPECT_NEAR(a[1], b[1], 1e-5);
    EXPECT_NEAR(a[2], b[2], 1e-5);
}

} // namespace

TEST(TriPolygonMesh, TubesPerEdgeWithTheirFrames) {
    const TriPolygon triangle{{0, 0, 0}, {4, 0, 0}, {0, 3, 0}};
    const auto tubes = facetweave::SaveTriPolygonToMesh(triangle, 0.5, 8);
    // Each of the 3 edges, the closing one included, owns two rings of 8 vertices and shares none
    // at the corners: 48 vertices. Its 8 side quads split in two give 16 faces, again 48 in all.
    // The asserts stop the test before the fixed indices below could read past the end.
    ASSERT_EQ(tubes->vertices.size(), 2u * 8u * 3u);
    ASSERT_EQ(tubes->faces.size(), 2u * 8u * 3u);
    // Edge 0 runs along +x: e1 = +y, e2 = +z; the ring at its end comes first.
    expectNear(tubes->vertices[0], {4.0f, 0.5f, 0.0f});
    // With 8 segments, index 2 is a quarter turn, so the offset has moved from e1 to e2.
    expectNear(tubes->vertices[2], {4.0f, 0.0f, 0.5f});
    expectNear(tubes->vertices[8], {0.0f, 0.5f, 0.0f});
    EXPECT_EQ(tubes->faces[0], trimesh::ivec3(8, 1, 0));
    EXPECT_EQ(tubes->faces[1], trimesh::ivec3(8, 9, 1));
    // Edge 1 repeats the pattern of face 0 with 16 added to each index: (8, 1, 0) becomes (24, 17,
    // 16).
    EXPECT_EQ(tubes->faces[16], trimesh::ivec3(24, 17, 16)); // edge 1 starts its own block

    // A single point: u = +z, e1 = +x, e2 = +y. A vertical edge gets the same frame.
    for (const TriPolygon& p : {TriPolygon{{1, 2, 3}}, TriPolygon{{1, 2, 3}, {1, 2, 8}}}) {
        const auto m = facetweave::SaveTriPolygonToMesh(p, 1.0, 4);
        // The vertical edge ends at z = 8 and its end ring comes first, hence the different
        // height.
        expectNear(m->vertices[0], {2.0f, 2.0f, p.size() == 1 ? 3.0f : 8.0f});
        expectNear(m->vertices[1], {1.0f, 3.0f, p.size() == 1 ? 3.0f : 8.0f});
    }
    EXPECT_TRUE(facetweave::SaveTriPolygonToMesh(triangle, 0.5, 0)->faces.empty());
    EXPECT_TRUE(facetweave::SaveTriPolygonsToMesh({}, 0.5, 8)->vertices.empty());
    const auto two = facetweave::SaveTriPolygonsToMesh({triangle, triangle}, 0.5, 8);
    // The second triangle's indices are shifted by the first one's 48 vertices: 8 + 48 = 56.
    EXPECT_EQ(two->faces[48], trimesh::ivec3(56, 49, 48));
}

TEST(TriPolygonMesh, SpheresAreClosedAndConsistentlyWound) {
    const TriPolygons polygons{{{0, 0, 0}, {5, 0, 0}}, {{0, 5, 1}}};
    const auto m = facetweave::SaveTriPolygonsPointsToMesh(polygons, 1.0, 5, 7);
    // 5 rings of 7 vertices plus two poles make 37 per point. The faces are 7 at each pole and 4
    // bands of 14, which is 70, or 2 x 5 x 7.
    const std::size_t perPoint = 5 * 7 + 2;
    ASSERT_EQ(m->vertices.size(), 3 * perPoint);
    EXPECT_EQ(m->faces.size(), 3u * 2u * 5u * 7u);
    expectNear(m->vertices[perPoint], {5.0f, 0.0f, 1.0f});          // north pole of point 1
    expectNear(m->vertices[2 * perPoint - 1], {5.0f, 0.0f, -1.0f}); // its south pole
    EXPECT_TRUE(facetweave::honeycomb_test::closedAndConsistent(*m));
    // Only a nonzero volume is required, so either winding direction passes as long as it is
    // consistent.
    EXPECT_NE(facetweave::honeycomb_test::signedVolume(*m), 0.0);
    EXPECT_TRUE(facetweave::SaveTriPolygonPointsToMesh({{0, 0, 0}}, 1.0, 0, 8)->faces.empty());
    EXPECT_TRUE(facetweave::SaveTriPolygonPointsToMesh({{0, 0, 0}}, 1.0, 3, 0)->faces.empty());
}

TEST(HexaPolygonQueries, DefaultCellAndConversions) {
    const facetweave::HexaPolygon cell;
    EXPECT_TRUE(cell.complete);
    EXPECT_EQ(cell.center, trimesh::vec3(0, 0, 0));
    EXPECT_EQ(cell.firstVertex, 0);
    EXPECT_EQ(cell.coord, trimesh::ivec3(0, 0, 0));
    EXPECT_TRUE(cell.points.empty() && cell.extraPoints.empty() && cell.neighbors.empty());
    EXPECT_TRUE(cell.pointToCorner.empty() && cell.cornerToPoint.empty() &&
                cell.edgeToSide.empty() && cell.sideToEdge.empty());
    const facetweave::HexaNeighbor record;
    EXPECT_EQ(record.neighbor, -1);
    EXPECT_EQ(record.holeCount, -1);
    EXPECT_EQ(record.bottomZ, 0.0f);
    EXPECT_EQ(record.topZ, 10.0f);

    const TriPolygon a{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (std::size_t count : {0u, 2u, 3u, 4u}) {
        const TriPolygons in(count, a);
        const facetweave::HexaPolygons cells =
            facetweave::convertFromTriPolygons(in, trimesh::ivec3(4, 5, 6));
        EXPECT_TRUE(cells.closeTop && cells.closeBottom);
        EXPECT_EQ(cells.radius, 0.0f);
        ASSERT_EQ(cells.polygons.size(), count);
        for (std::size_t j = 0; j < count; ++j) {
            // Coordinates are applied only when there are exactly three polygons: cell j then gets
            // component j in all three places, so (4, 5, 6) gives (4, 4, 4), (5, 5, 5) and (6, 6,
            // 6). Other counts keep the default zero.
            const int t = count == 3 ? 4 + int(j) : 0;
            EXPECT_EQ(cells.polygons[j].coord, trimesh::ivec3(t, t, t)) << count;
            EXPECT_EQ(cells.polygons[j].points, a);
        }
        EXPECT_EQ(facetweave::convertFromHexaPolygons(cells), in);
    }
}

TEST(HexaPolygonQueries, OutlinesByCellDirectionAndNeighbourhood) {
    facetweave::HexagonArrayParam request;
    request.rows = 2;
    request.columns = 2;
    request.radius = 2.0;
    request.wallWidth = 0.4;
    facetweave::HexaPolygons cells = facetweave::GenerateHexagonsGridArray(request);
    facetweave::GenerateHexagonNeighbors(cells, facetweave::ColumnarHoleParam{});
    const auto& P = cells.polygons;
    EXPECT_EQ(facetweave::traitCurrentPolygons(cells, 2), TriPolygons{P[2].points});
    EXPECT_TRUE(facetweave::traitCurrentPolygons(cells, 4).empty());
    EXPECT_TRUE(facetweave::traitCurrentPolygons(cells, -1).empty());
    // Cell 1 (odd column) lies in direction 5 of cell 0, cell 2 in direction 4.
    EXPECT_EQ(facetweave::traitDirctionPolygon(cells, 0, 5), TriPolygons{P[1].points});
    EXPECT_EQ(facetweave::traitDirctionPolygon(cells, 0, 4), TriPolygons{P[2].points});
    // -1 and 6 fall outside the directions 0 to 5, while 0 is valid but cell 0 has no neighbour
    // there.
    for (const int d : {-1, 6, 0}) {
        EXPECT_TRUE(facetweave::traitDirctionPolygon(cells, 0, d).empty()) << d;
    }
    facetweave::HexaPolygons bare = cells;
    // With two records left, direction 4 has no entry and must give an empty result.
    bare.polygons[0].neighbors.resize(2);
    EXPECT_TRUE(facetweave::traitDirctionPolygon(bare, 0, 4).empty());
    // Neighbours come in direction order, not cell order: direction 4 holds cell 2, direction 5
    // cell 1.
    EXPECT_EQ(facetweave::traitNeighborPolygons(cells, 0), (TriPolygons{P[2].points, P[1].points}));
    EXPECT_TRUE(facetweave::traitNeighborPolygons(cells, 9).empty());

    TriPolygon moved = P[0].points;
    facetweave::translateTriPolygon(moved, {1.0f, -2.0f, 0.5f});
    expectNear(moved[3], P[0].points[3] + trimesh::vec3(1.0f, -2.0f, 0.5f));
}

TEST(HexaPolygonQueries, SimplifyPolygonsFiltersAndReorders) {
    using ClipperLib::Path;
    // (1000, 0) lies on the straight line from (0, 0) to (2000, 0), so simplification drops it.
    const Path big{{0, 0}, {1000, 0}, {2000, 0}, {2000, 2000}, {0, 2000}};
    const Path tiny{{0, 0}, {3, 0}, {0, 3}, {1, 1}};
    const Path tri{{0, 0}, {500, 0}, {0, 500}};
    ClipperLib::Paths paths{Path{{0, 0}, {1, 1}}, tri, big};
    facetweave::simplifyPolygons(paths, 10, 5);
    // The collapsed first path is replaced by the last one.
    EXPECT_EQ(paths, (ClipperLib::Paths{Path{{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}, tri}));
    // A path moved into a freed slot must be tested too: removing the first brings the last,
    // equally tiny, into its place.
    ClipperLib::Paths gone{tiny, Path{{5, 5}}, tiny};
    facetweave::simplifyPolygons(gone, 10, 5);
    EXPECT_TRUE(gone.empty());
}

/*
 * Checks edge numbering, face removal, the search for the largest smooth region, the splitting of
 * border faces at T-junctions and the ordering of face groups, on meshes small enough to trace by
 * hand. Most of these functions edit the mesh or their output in place, so the tests pin down the
 * new numbering and also what is left alone. The border-splitting state is passed from call to
 * call, and its order of use matters.
 */
#include "facetweave/MeshEdgeTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using trimesh::TriMesh;
using trimesh::vec3;

namespace {

TriMesh mesh(std::vector<vec3> vertices, std::vector<TriMesh::Face> faces) {
    TriMesh m;
    m.vertices = std::move(vertices);
    m.faces = std::move(faces);
    return m;
}

// A face (apex, a, b) whose border edge a-b has vertex x halfway along it,
// used by two faces below the edge: a T-junction.
TriMesh tJunction(float z) {
    // Vertex 3 is the point halfway along edge 1-2 of face 0. Faces 1 and 2 use the halves 1-3 and
    // 3-2, so the three faces touch there without sharing an edge.
    return mesh({{1, 1, z}, {0, 0, z}, {2, 0, z}, {1, 0, z}, {1, -1, z}},
                {{0, 1, 2}, {1, 4, 3}, {3, 4, 2}});
}

} // namespace

TEST(MeshEdgeTables, EdgesOfTwoTrianglesSortTheFacesInPlace) {
    TriMesh m = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{2, 0, 1}, {2, 1, 3}});
    std::vector<std::pair<int, int>> edges{{9, 9}};
    std::vector<std::vector<int>> faceEdges;
    std::vector<std::vector<int>> edgeFaces;
    facetweave::buildMeshEdges(&m, edges, faceEdges, &edgeFaces);
    EXPECT_EQ(edges.size(), 5u);
    EXPECT_EQ(edges[1], (std::pair<int, int>{1, 2}));
    EXPECT_EQ(edgeFaces[1], (std::vector<int>{0, 1}));
    // Face 1 finds edge 1-2 already numbered as 1, then adds 2-3 as 3 and 1-3 as 4.
    EXPECT_EQ(faceEdges[1], (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(m.faces[0], (TriMesh::Face{0, 1, 2}));
    // Sorting the corners turns (2, 1, 3) into (1, 2, 3), which reverses the winding. Code that
    // needs face normals must take them before this call.
    EXPECT_EQ(m.faces[1], (TriMesh::Face{1, 2, 3}));
    facetweave::buildMeshEdges(nullptr, edges, faceEdges, nullptr);
    EXPECT_EQ(edges.size(), 5u);
}

TEST(MeshEdgeTables, RemovingListedFacesRenumbersByFirstUse) {
    TriMesh strip = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                         {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}});
    // Indices -1 and 3 lie outside the three faces and are ignored. The remaining faces still use
    // all five vertices in the old order, so no number changes.
    facetweave::removeListedFaces(&strip, {1, -1, 3});
    EXPECT_EQ(strip.faces, (std::vector<TriMesh::Face>{{0, 1, 2}, {3, 1, 4}}));
    EXPECT_EQ(strip.vertices.size(), 5u);
    facetweave::removeListedFaces(&strip, {0});
    EXPECT_EQ(strip.faces, (std::vector<TriMesh::Face>{{0, 1, 2}}));
    // Only face (3, 1, 4) is left. Its corners are renumbered 0, 1, 2 as they are met, so old
    // vertex 3, at (1, 1, 0), comes first.
    EXPECT_EQ(strip.vertices, (std::vector<vec3>{{1, 1, 0}, {1, 0, 0}, {2, 1, 0}}));
}

TEST(MeshEdgeTables, LargestSmoothRegionOfACube) {
    TriMesh cube;
    for (int i = 0; i < 8; ++i) {
        cube.vertices.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    }
    cube.faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    cube.buildAcrossEdgeMap();
    std::vector<vec3> normals;
    for (const auto& f : cube.faces) {
        vec3 n = trimesh::cross(cube.vertices[f[1]] - cube.vertices[f[0]],
                                cube.vertices[f[2]] - cube.vertices[f[0]]);
        normals.push_back(trimesh::normalize(n));
    }
    std::vector<int> out{7};
    facetweave::largestSmoothRegion(&cube, normals, std::vector<float>(12, 0.5f), 0.9f, out);
    // All six sides have the same total area, 0.5 + 0.5, and the tie goes to the first one found.
    // The old 7 is replaced.
    EXPECT_EQ(out, (std::vector<int>{0, 1}));
    facetweave::largestSmoothRegion(&cube, normals, std::vector<float>(12, 0.0f), 0.9f, out);
    // With zero areas no region wins, and the earlier result is cleared rather than kept.
    EXPECT_TRUE(out.empty());
}

TEST(MeshEdgeTables, BorderFacesSplitThroughVerticesOnTheirEdgeOnce) {
    TriMesh m = tJunction(1.0f);
    facetweave::BorderSplitState state;
    state.mesh = &m;
    facetweave::splitBorderFaces(state, 0, 1, true);
    ASSERT_EQ(m.faces.size(), 5u);
    // The two halves are appended and face 0 stays in the list, marked in splitFaces, so three
    // faces become five. The caller still has to drop the marked face.
    EXPECT_EQ(m.faces[3], (TriMesh::Face{0, 1, 3}));
    EXPECT_EQ(m.faces[4], (TriMesh::Face{0, 3, 2}));
    EXPECT_TRUE(state.splitFaces[0]);
    EXPECT_TRUE(state.usedVertices[3]);

    facetweave::splitBorderFaces(state, 0, 1, true); // x is used up
    EXPECT_EQ(m.faces.size(), 5u);
    // The marks describe the latest call only and must be read before the next one, while
    // usedVertices carries over and stops a second split.
    EXPECT_FALSE(state.splitFaces[0]);

    TriMesh bottom = tJunction(0.0f);
    facetweave::BorderSplitState flat;
    flat.mesh = &bottom;
    // With true, a face lying at z = 0 is left whole; the same call with false splits it.
    facetweave::splitBorderFaces(flat, 0, 3, true);
    EXPECT_EQ(bottom.faces.size(), 3u);
    facetweave::splitBorderFaces(flat, 0, 3, false);
    EXPECT_EQ(bottom.faces.size(), 5u);
}

TEST(MeshEdgeTables, FaceGroupsOrderTallestFirstWithEmptyGroupsLast) {
    TriMesh m = mesh({{0, 0, -3}, {1, 0, -1}, {0, 1, -2}, {0, 0, 0}, {1, 0, 1}, {0, 1, 0}},
                     {{0, 1, 2}, {3, 4, 5}});
    std::vector<std::vector<int>> groups{{}, {1}, {0}};
    std::sort(groups.begin(), groups.end(), facetweave::isTallerFaceGroup(&m));
    // Height is the z extent, not the top: face 0 spans -3 to -1, which is 2, and beats face 1
    // with 0 to 1, though face 1 reaches higher.
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1}, {}}));
    const facetweave::isTallerFaceGroup taller(&m);
    // std::sort needs a strict order, so equal groups, empty ones included, must compare false
    // both ways.
    EXPECT_FALSE(taller({}, {}));
    EXPECT_FALSE(taller({1}, {1}));
}

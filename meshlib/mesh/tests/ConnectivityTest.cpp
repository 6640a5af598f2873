/*
 * Checks the tables a TriMesh derives from its faces (faces at a vertex, faces across an edge,
 * vertex neighbours), its normals and point areas, and the nearest-point search and symmetric
 * eigen solver beside them. Expected values come from slow but plain recomputation, such as pair
 * scans and edge maps, or from small meshes worked by hand. The build calls fill public members of
 * the mesh and keep those already filled, so a test that edits faces has to clear the tables
 * first. Log text is checked too, and a ScopedLogCapture must exist before the calls whose
 * messages are read.
 */
#include "TestMeshes.h"
#include "trimesh/EigenSymmetric3.h"
#include "trimesh/Log.h"
#include "trimesh/PointKdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>

using meshtest::icosphere;
using trimesh::TriMesh;
using trimesh::vec3;

namespace {
void expectNear(const vec3& a, const vec3& b, float eps = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "component " << i;
}
} // namespace

TEST(Connectivity, TablesAreBuiltOnceWithTheirMessages) {
    TriMesh m = icosphere(1);
    trimesh::ScopedLogCapture log;
    m.buildAcrossEdgeMap();
    m.buildAcrossEdgeMap();
    m.buildVertexNeighbors();
    m.buildVertexNeighbors();
    m.computeNormals();
    m.computeNormals();
    // The across-edge build needs the vertex-to-triangle map and makes it first, which is why that
    // message leads. Each message appears once although the builders run twice, and the neighbour
    // build finds the map already there.
    EXPECT_EQ(log.messages(), "Finding vertex to triangle maps... Done.\n"
                              "Finding across-edge maps... Done.\n"
                              "Finding vertex neighbors... Done.\n"
                              "Computing normals... Done.\n");
}

TEST(Connectivity, AcrossEdgeMatchesBruteForceOnSphere) {
    TriMesh m = icosphere(3);
    m.buildAcrossEdgeMap();
    ASSERT_EQ(m.acrossfaces.size(), m.faces.size());
    const int nf = int(m.faces.size());
    for (int i = 0; i < nf; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Entry k of a face is the neighbour across the edge opposite corner k, so the edge
            // runs from corner k + 1 to corner k + 2. The neighbour must hold it reversed, from b
            // to a; -1 stands for none.
            int a = m.faces[i][(k + 1) % 3], b = m.faces[i][(k + 2) % 3];
            int expected = -1;
            for (int c = 0; c < nf && expected < 0; ++c)
                for (int l = 0; l < 3; ++l)
                    if (c != i && m.faces[c][l] == b && m.faces[c][(l + 1) % 3] == a)
                        expected = c;
            ASSERT_EQ(m.acrossfaces[i][k], expected) << "face " << i << " corner " << k;
        }
    }
    // Vertex maps: every face listed at each of its corners in face order;
    // neighbours distinct.
    std::vector<std::vector<int>> expectedFaces(m.vertices.size());
    for (int f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            expectedFaces[m.faces[f][k]].push_back(f);
    EXPECT_EQ(m.vertexfaces, expectedFaces);
    m.buildVertexNeighbors();
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
        auto n = m.vertexneighbors[v];
        std::sort(n.begin(), n.end());
        EXPECT_EQ(std::adjacent_find(n.begin(), n.end()), n.end());
        // Around a vertex of a closed manifold the faces form a full ring, so there are as many
        // neighbours as faces. On an open border there would be one neighbour more.
        EXPECT_EQ(n.size(), m.vertexfaces[v].size()); // closed manifold
    }
}

// A sphere large enough for the parallel regions gives the tables a map of
// directed edges gives.
TEST(Connectivity, LargeMeshTablesMatchAnEdgeMap) {
    TriMesh m = icosphere(5);
    ASSERT_GE(m.faces.size(), 20000u);
    m.buildAcrossEdgeMap();
    std::map<std::pair<int, int>, int> directed;
    const int nf = int(m.faces.size());
    for (int f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            directed[{m.faces[f][(k + 1) % 3], m.faces[f][(k + 2) % 3]}] = f;
    // The lookup with at throws when the reversed edge is absent, so an open edge fails the test
    // instead of reading as -1.
    for (int f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(m.acrossfaces[f][k],
                      directed.at({m.faces[f][(k + 2) % 3], m.faces[f][(k + 1) % 3]}))
                << "face " << f << " corner " << k;
    std::vector<std::vector<int>> expectedFaces(m.vertices.size());
    for (int f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            expectedFaces[m.faces[f][k]].push_back(f);
    EXPECT_EQ(m.vertexfaces, expectedFaces);
}

int threadsOfThisProcess() {
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator()));
}

// A team of threads costs far more than the tables of a small mesh: none is
// started for one. Run in a fresh process, where no team exists yet.
TEST(ConnectivityDeathTest, SmallMeshStartsNoThreads) {
    // The threadsafe style starts the test binary again and runs the statement there, so threads
    // or pools left by earlier tests cannot affect the count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the verdict to the parent: 0 needs a filled table as well as an
    // unchanged thread count, so a build that did nothing cannot pass.
    EXPECT_EXIT(
        {
            const int before = threadsOfThisProcess();
            TriMesh m = icosphere(2);
            m.buildAcrossEdgeMap();
            std::exit(!m.acrossfaces.empty() && threadsOfThisProcess() == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Connectivity, OnlyOppositelyWoundFacesPair) {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(2, 1, 3)};
    m.buildAcrossEdgeMap();
    // Face 0 runs from 1 to 2 and face 1 from 2 to 1. That edge is opposite corner 0 of face 0 and
    // corner 2 of face 1, so the links sit in those entries.
    EXPECT_EQ(m.acrossfaces[0], trimesh::ivec3(1, -1, -1));
    EXPECT_EQ(m.acrossfaces[1], trimesh::ivec3(-1, -1, 0));

    m.faces[1] = TriMesh::Face(1, 2, 3); // same direction along 1-2
    // Filled tables are kept by later builds, so they are emptied after the face edit to force new
    // ones.
    m.acrossfaces.clear();
    m.vertexfaces.clear();
    m.buildAcrossEdgeMap();
    EXPECT_EQ(m.acrossfaces[0], trimesh::ivec3(-1, -1, -1));
    EXPECT_EQ(m.acrossfaces[1], trimesh::ivec3(-1, -1, -1));
}

TEST(Connectivity, OutOfRangeFaceIndexIsRefused) {
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    m.faces = {TriMesh::Face(0, 1, 7)};
    trimesh::ScopedLogCapture log;
    m.buildAcrossEdgeMap();
    m.buildVertexNeighbors();
    m.computeNormals();
    m.computePointAreas();
    EXPECT_TRUE(m.vertexfaces.empty());
    EXPECT_TRUE(m.acrossfaces.empty());
    EXPECT_TRUE(m.vertexneighbors.empty());
    EXPECT_TRUE(m.normals.empty());
    EXPECT_TRUE(m.pointareas.empty());
    EXPECT_NE(log.errors().find("names vertex 7 of 3"), std::string::npos);
    EXPECT_FALSE(m.isConsistent());
}

TEST(Normals, WeightingsDiffer) {
    // Two faces at vertex 0: in the xy plane (area 0.5) and the xz plane
    // (area 1).
    TriMesh m;
    m.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 2)};
    m.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(0, 3, 1)};
    TriMesh byArea = m;
    m.computeNormals();
    byArea.computeNormals(true);
    // Default: each face normal over the product of the corner's squared
    // edge lengths: (0,0,1)/1 + (0,2,0)/4.
    expectNear(m.normals[0], vec3(0, 0.5f, 1) / std::sqrt(1.25f));
    expectNear(byArea.normals[0], vec3(0, 2, 1) / std::sqrt(5.0f));
    expectNear(m.normals[2], vec3(0, 0, 1));

    // A face with a zero-length edge adds nothing by default.
    TriMesh d;
    d.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 1, 0)};
    // Vertices 2 and 3 coincide, so the second face has an edge of length zero, and dividing by
    // its square would give no finite weight. Vertex 3 belongs to this face alone.
    d.faces = {TriMesh::Face(0, 1, 2), TriMesh::Face(0, 2, 3)};
    d.computeNormals();
    expectNear(d.normals[3], vec3(0, 0, 1)); // zero sum -> (0, 0, 1)
    expectNear(d.normals[0], vec3(0, 0, 1));
}

TEST(Normals, StripsMatchFacesAndRightTrianglePointAreas) {
    TriMesh tri;
    tri.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    tri.faces = {TriMesh::Face(0, 1, 2)};
    tri.computePointAreas();
    // The triangle's area is 0.5: half of it goes to the right-angled corner and a quarter to each
    // of the other two.
    EXPECT_FLOAT_EQ(tri.pointareas[0], 0.25f);
    EXPECT_FLOAT_EQ(tri.pointareas[1], 0.125f);
    EXPECT_FLOAT_EQ(tri.pointareas[2], 0.125f);

    TriMesh sphere = icosphere(2);
    sphere.buildTriangleStrips();
    TriMesh stripsOnly;
    stripsOnly.vertices = sphere.vertices;
    stripsOnly.tristrips = sphere.tristrips;
    sphere.computeNormals();
    stripsOnly.computeNormals();
    EXPECT_TRUE(stripsOnly.faces.empty());
    for (std::size_t v = 0; v < sphere.vertices.size(); ++v) {
        expectNear(stripsOnly.normals[v], sphere.normals[v], 1e-5f);
        // Outward on a sphere.
        EXPECT_GT(trimesh::dot(sphere.normals[v], sphere.vertices[v]), 0.99f);
    }
}

TEST(Normals, PointClouds) {
    TriMesh few;
    few.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    trimesh::ScopedLogCapture log;
    few.computeNormals();
    EXPECT_NE(log.messages().find("Warning: not enough points for vertex 2\n"), std::string::npos);
    for (const auto& n : few.normals)
        EXPECT_EQ(n, vec3(0, 0, 1));

    // A tilted plane: every normal is the plane normal, z made positive.
    TriMesh plane;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            plane.vertices.emplace_back(float(i), float(j), 0.5f * i);
    plane.computeNormals();
    vec3 expected = vec3(-0.5f, 0, 1) / std::sqrt(1.25f);
    for (const auto& n : plane.normals)
        expectNear(n, expected, 1e-4f);
}

TEST(Normals, KdTreeNearestMatchesBruteForce) {
    std::vector<vec3> pts;
    std::uint32_t s = 12345;
    auto rnd = [&s] {
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the top 24 are used. A float holds
        // them exactly, which gives steps of 1/2^24 from 0 up to but not including 1.
        return float(s >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 500; ++i)
        pts.emplace_back(rnd(), rnd(), rnd() * 0.1f);
    trimesh::PointKdTree tree(pts);
    for (int q = 0; q < 500; q += 7) {
        auto got = tree.kNearest(&pts[q], 6);
        ASSERT_EQ(got.size(), 6u);
        std::vector<float> d;
        for (int i = 0; i < 500; ++i)
            if (i != q)
                d.push_back(trimesh::dist2(pts[i], pts[q]));
        std::sort(d.begin(), d.end());
        // Distances are compared, not points, so ties may come in either order; the tree must
        // return the nearest first.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(trimesh::dist2(*got[k], pts[q]), d[k]);
    }
}

TEST(Normals, EigenDecompositionOfSymmetricMatrix) {
    float a[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    const float original[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    float values[3];
    // The matrix is overwritten with the eigenvectors, one per column, so original keeps the input
    // for the check below.
    trimesh::eigenSymmetric3(a, values);
    // The upper block gives 2 - 1 and 2 + 1, and the last diagonal entry gives 5; ascending order
    // is required.
    EXPECT_NEAR(values[0], 1.0f, 1e-5f);
    EXPECT_NEAR(values[1], 3.0f, 1e-5f);
    EXPECT_NEAR(values[2], 5.0f, 1e-5f);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // Tests A v = lambda v row by row, which holds for either sign of the eigenvector.
            float av = 0;
            for (int k = 0; k < 3; ++k)
                av += original[r][k] * a[k][c];
            EXPECT_NEAR(av, values[c] * a[r][c], 1e-5f);
        }
}

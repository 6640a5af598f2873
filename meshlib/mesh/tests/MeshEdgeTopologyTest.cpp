/*
 * Checks a mesh class that keeps edge tables, normals, areas and a bounding box next to its faces,
 * along with its STL output and its editing calls. The STL tests compare whole files or parse them
 * back, including output produced by several threads, where facets may come in any order. The
 * editing tests run calls in sequence on one object, since each step depends on the geometry and
 * on the box state left by the one before.
 */
#include "facetweave/MeshEdgeTopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TempPath.h"
#include "meshlib/mesh/ThreadedAsciiStl.h"
#include "testing/FileBytes.hpp"

using facetweave::MeshEdgeTopology;
using trimesh::vec3;

namespace {

using testing_support::file_bytes;

std::string stem(const std::string& name) {
    // For writeSTL this is only a stem: the method adds "_bin.stl" or "_ast.stl" itself, which is
    // why the tests append those endings when reading back.
    return facetweave::honeycomb_test::tempPath("topo_" + name);
}

MeshEdgeTopology fromFaces(std::vector<vec3> vertices, std::vector<trimesh::TriMesh::Face> faces) {
    trimesh::TriMesh m;
    m.vertices = std::move(vertices);
    m.faces = std::move(faces);
    // The local mesh is gone once this returns, so the tests depend on the result holding its own
    // data.
    return MeshEdgeTopology(&m);
}

} // namespace

TEST(MeshEdgeTopology, EdgesAreNumberedInFirstUseOrderWithTheirFaces) {
    MeshEdgeTopology t =
        fromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    t.buildEdges(true, true);
    // Each edge is stored with the smaller id first. Face 1 (2, 1, 3) is walked as 1, 2, 3: 1-2 is
    // already edge 1, then 2-3 becomes edge 3 and 1-3 edge 4.
    EXPECT_EQ(t.edges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {0, 2}, {2, 3}, {1, 3}}));
    EXPECT_EQ(t.faceEdges[1], (std::array<int, 3>{1, 3, 4}));
    EXPECT_EQ(t.edgeFaces[1], (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(t.edgeLengths[1], std::sqrt(2.0f));
    // The faces keep their own order (only the free edge table sorts in place).
    EXPECT_EQ(t.faces[1], (trimesh::TriMesh::Face{2, 1, 3}));
    t.computeFaceNormals(false, true);
    EXPECT_EQ(t.faceNormals[0], vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(t.faceAreas[0], 0.5f);
}

TEST(StlDump, BinaryAndAsciiLayouts) {
    MeshEdgeTopology empty;
    ASSERT_TRUE(empty.writeSTL(stem("empty").c_str(), true));
    ASSERT_TRUE(empty.writeSTL(stem("empty").c_str(), false));
    // An empty mesh still gives a complete binary file: 80 header bytes, here spaces, and a
    // four-byte facet count of zero.
    EXPECT_EQ(file_bytes(stem("empty") + "_bin.stl"), std::string(80, ' ') + std::string(4, '\0'));
    EXPECT_EQ(file_bytes(stem("empty") + "_ast.stl"), "solid WRAP\nendsolid WRAP");

    // Normals are computed when missing.
    MeshEdgeTopology tri = fromFaces({{0, 0, 0}, {2, 0, 0}, {0, 0.5f, 1e7f}}, {{0, 1, 2}});
    ASSERT_TRUE(tri.writeSTL(stem("tri").c_str(), true));
    ASSERT_TRUE(tri.writeSTL(stem("tri").c_str(), false));
    const std::string bin = file_bytes(stem("tri") + "_bin.stl");
    // 80 header bytes and 4 for the count, then 50 for the facet: 12 floats and a two-byte
    // attribute.
    ASSERT_EQ(bin.size(), 134u);
    EXPECT_EQ(bin[80], 1);
    float x1 = 0;
    // Behind the first 84 bytes come the normal and the first vertex, 12 bytes each.
    std::memcpy(&x1, bin.data() + 84 + 24, 4); // second vertex x
    EXPECT_EQ(x1, 2.0f);
    // The edges (2, 0, 0) and (0, 0.5, 1e7) have the cross product (0, -2e7, 1), which normalizes
    // to about (0, -1, 5e-8). The tall third vertex thus brings exponents into the text for both
    // the normal and a coordinate.
    EXPECT_EQ(file_bytes(stem("tri") + "_ast.stl"),
              "solid WRAP\nfacet normal 0 -1 5e-08\nouter loop\nvertex 0 0 0\nvertex 2 0 0\n"
              "vertex 0 0.5 1e+07\nendloop\nendfacet\nendsolid WRAP");
    for (const char* suffix : {"empty_bin.stl", "empty_ast.stl", "tri_bin.stl", "tri_ast.stl"}) {
        std::filesystem::remove(stem(suffix));
    }
}

TEST(StlDump, FailuresAreReported) {
    MeshEdgeTopology t = fromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_FALSE(t.writeSTL("/nonexistent-dir/x", true));
    EXPECT_FALSE(t.writeSTL("/nonexistent-dir/x", false));
    EXPECT_FALSE(facetweave::detail::writeThreadedAsciiStl(t, "/nonexistent-dir/x_ast.stl"));

    testing::internal::CaptureStdout();
    t.faceNormals.push_back(vec3(0, 0, 1)); // two normals for one face
    EXPECT_FALSE(t.writeSTL(stem("bad").c_str(), true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "data error!\n");
    // The mismatch between normals and faces is caught before the file is created, so no partial
    // file remains.
    EXPECT_FALSE(std::filesystem::exists(stem("bad") + "_bin.stl"));
}

TEST(StlDump, ThreadedDumpWritesEveryFacetOnceAndWhole) {
    std::vector<vec3> vertices;
    std::vector<trimesh::TriMesh::Face> faces;
    // 2501 is not a multiple of 100, 10 or 8, the values passed to the writer below, so an even
    // split by them leaves a remainder that must not get lost.
    const int count = 2501;
    for (int i = 0; i < count; ++i) {
        vertices.push_back(vec3(float(i), 0, 0));
        vertices.push_back(vec3(float(i), 1, 0));
        vertices.push_back(vec3(float(i), 0, 1));
        // All three corners of triangle i have x = i, so x identifies the facet when the file is
        // read back.
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    MeshEdgeTopology t = fromFaces(vertices, faces);
    t.computeFaceNormals(true, false);
    const std::string path = stem("threaded_ast.stl");
    ASSERT_TRUE(facetweave::detail::writeThreadedAsciiStl(t, path, {100, 10, 8}));

    std::istringstream in(file_bytes(path));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "solid ASCII_STL");
    std::multiset<int> seen;
    // The facets may appear in any order, so their ids are collected instead of compared in
    // sequence. A file that stops early can't keep the loop running, because an ASSERT on an
    // expected line fails and ends the test.
    for (;;) {
        std::getline(in, line);
        if (line == "endsolid ASCII_STL") {
            break;
        }
        ASSERT_EQ(line, "facet normal 1.000000 0.000000 0.000000");
        std::getline(in, line);
        ASSERT_EQ(line, "outer loop");
        float x = 0;
        for (int k = 0; k < 3; ++k) {
            std::getline(in, line);
            float y = 0, z = 0, xk = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "vertex %f %f %f", &xk, &y, &z), 3) << line;
            if (k > 0) {
                ASSERT_EQ(xk, x); // the facet's three vertices stay together
            }
            x = xk;
        }
        std::getline(in, line);
        ASSERT_EQ(line, "endloop");
        std::getline(in, line);
        ASSERT_EQ(line, "endfacet");
        seen.insert(int(x));
    }
    EXPECT_FALSE(std::getline(in, line));
    // The multiset size shows that the total is right, and the set size that no facet was written
    // twice in place of another.
    ASSERT_EQ(seen.size(), std::size_t(count));
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), std::size_t(count));
    std::filesystem::remove(path);
}

TEST(MeshEdgeTopologyEditing, RemovingFacesWeldsAndCompactsVertices) {
    // Face 1 repeats face 0's corner positions under new ids; vertex 6 is unused.
    MeshEdgeTopology t =
        fromFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}},
                  {{0, 1, 2}, {3, 5, 4}, {0, 2, 5}});
    // Set by hand, only to show that deleteFaces marks the box as out of date.
    t.box.valid = true;
    std::vector<int> none;
    // Even an empty list triggers the clean-up: vertices 3 and 4 merge into 1 and 2, vertex 6 is
    // dropped and vertex 5 becomes 3, so face (3, 5, 4) turns into (1, 3, 2).
    t.deleteFaces(none, false);
    EXPECT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(t.faces, (std::vector<trimesh::TriMesh::Face>{{0, 1, 2}, {1, 3, 2}, {0, 2, 3}}));
    EXPECT_FALSE(t.box.valid);

    std::vector<int> ids{2, 0, 7, -1};
    t.deleteFaces(ids, true);
    // The caller's list is sorted in place; 7 and -1 match no face and are ignored.
    EXPECT_EQ(ids, (std::vector<int>{-1, 0, 2, 7}));
    EXPECT_EQ(t.faces, (std::vector<trimesh::TriMesh::Face>{{1, 3, 2}}));
    // With true the vertices are left as they are: vertex 0 is now unused but stays, so the face
    // keeps its numbers.
    EXPECT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(t.faceNormals.size(), 1u);

    std::vector<int> all{0};
    t.deleteFaces(all, false);
    EXPECT_TRUE(t.vertices.empty());
    EXPECT_TRUE(t.faces.empty());
}

TEST(MeshEdgeTopologyEditing, LargestRegionAndItsNormalAlignTheMesh) {
    // A flat unit square (two triangles) and a small triangle tilted against it.
    MeshEdgeTopology t = fromFaces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.5f, 0.5f}},
                                   {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}});
    std::vector<int> region;
    const vec3 n = t.dominantNormal(region, 0.95f);
    // The tilted triangle's normal has a dot product of about 0.71 with +z, below 0.95, so it
    // stays out of the region although it shares an edge with the square.
    EXPECT_EQ(region, (std::vector<int>{0, 1}));
    EXPECT_EQ(n, vec3(0, 0, 1));
    EXPECT_EQ(t.acrossEdges.size(), 3u);

    t.updateBox();
    // Opposite directions have a zero cross product and so give no rotation axis; this case needs
    // an axis of its own. The expected values fix it as x: (x, y, z) becomes (x, -y, -z).
    t.rotateToDirection(n, vec3(0, 0, -1)); // half turn about x
    EXPECT_FALSE(t.box.valid);
    EXPECT_EQ(t.vertices[2], vec3(1, -1, 0));
    EXPECT_EQ(t.vertices[4], vec3(0.5f, -1.5f, -0.5f));
    const auto before = t.vertices;
    // The directions are parallel and differ only in length, so the vertices must stay exactly
    // equal, without rounding.
    t.rotateToDirection(vec3(0, 2, 0), vec3(0, 1, 0));
    EXPECT_EQ(t.vertices, before);

    t.rotateToDirection(vec3(0, 0, 1), vec3(1, 0, 0)); // quarter turn: z goes to x
    // The turn maps (x, y, z) to (z, y, -x), so (0.5, -1.5, -0.5) becomes (-0.5, -1.5, -0.5).
    EXPECT_NEAR(t.vertices[4][0], -0.5f, 1e-6f);
    EXPECT_NEAR(t.vertices[4][2], -0.5f, 1e-6f);

    t.updateBox();
    t.translate(vec3(1, 2, 3));
    // Moving the mesh keeps the box valid, unlike turning it. The next call needs the current box
    // to know the bottom height.
    EXPECT_TRUE(t.box.valid);
    t.flattenFacesToBottom({2});
    // After the move the lowest z is 2, from the corners with x = 1 before the quarter turn, and
    // vertex 4 drops to it from 2.5.
    EXPECT_FLOAT_EQ(t.vertices[4][2], t.box.min[2]);
}

TEST(MeshEdgeTopologyEditing, EmptyBoxAndZeroAreaRegions) {
    MeshEdgeTopology empty;
    empty.updateBox();
    EXPECT_TRUE(empty.box.valid);
    // With no vertices the box is valid but inverted, min above max, so a valid box alone doesn't
    // mean that there is something to measure.
    EXPECT_EQ(empty.box.min[0], std::numeric_limits<float>::max());
    EXPECT_EQ(empty.box.max[2], -std::numeric_limits<float>::max());

    MeshEdgeTopology flat = fromFaces({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}});
    std::vector<int> region{5};
    // Three collinear points have no area and no normal, so the fallback is +z and the old region
    // content is cleared.
    EXPECT_EQ(flat.dominantNormal(region, 0.5f), vec3(0, 0, 1));
    EXPECT_TRUE(region.empty());
}

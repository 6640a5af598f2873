/*
 * Runs TriMesh's strip, range grid and removal operations on tiny meshes whose results can be
 * worked out by hand. Points come from scattered_points or are listed in the test, and faceSet
 * compares triangle lists where the order of faces is free. Where input is refused, a
 * ScopedLogCapture lives across the call, so a test can check both the logged error and that the
 * mesh kept its data.
 */
#include "TestMeshes.h"
#include "trimesh/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

using meshtest::canonical;
using meshtest::icosphere;
using trimesh::TriMesh;
using trimesh::vec3;

namespace {
// Turns each face to start at its smallest index and then sorts the list. Meshes compare equal
// when they hold the same triangles with the same winding; a flipped or repeated triangle still
// makes a difference.
std::vector<std::array<int, 3>> faceSet(const TriMesh& m) {
    std::vector<std::array<int, 3>> out;
    for (const auto& f : m.faces)
        out.push_back(canonical(f));
    std::sort(out.begin(), out.end());
    return out;
}
// Point i has x equal to i, so a bounding box later shows which points are left.
TriMesh scattered_points(int n) {
    TriMesh m;
    for (int i = 0; i < n; ++i)
        m.vertices.emplace_back(float(i), float(i * i % 7), 1.0f);
    return m;
}
} // namespace

TEST(Strips, FormConversionAndUnpacking) {
    TriMesh m = scattered_points(7);
    // In Length form a count precedes each strip: 3 covers 0 1 2, then 4 covers 3 4 5 6.
    m.tristrips = {3, 0, 1, 2, 4, 3, 4, 5, 6};
    m.convertStrips(TriMesh::Terminated);
    EXPECT_EQ(m.tristrips, (std::vector<int>{0, 1, 2, -1, 3, 4, 5, 6, -1}));
    // Converting to the form already held must change nothing.
    m.convertStrips(TriMesh::Terminated);
    EXPECT_EQ(m.tristrips, (std::vector<int>{0, 1, 2, -1, 3, 4, 5, 6, -1}));
    m.convertStrips(TriMesh::Length);
    EXPECT_EQ(m.tristrips, (std::vector<int>{3, 0, 1, 2, 4, 3, 4, 5, 6}));

    TriMesh u = scattered_points(4);
    // Four values give two triangles. The second, 1 2 3, has its first two corners swapped to 2 1
    // 3 so that both keep the same winding.
    u.tristrips = {0, 1, 2, 3, -1};
    u.unpackTriangleStrips();
    EXPECT_EQ(u.faces, (std::vector<TriMesh::Face>{{0, 1, 2}, {2, 1, 3}}));
    EXPECT_EQ(u.tristrips, (std::vector<int>{4, 0, 1, 2, 3})); // left in Length form
}

TEST(Strips, MalformedStripsAreLeftAlone) {
    const std::vector<std::vector<int>> bad = {
        {5, 0, 1, 2},      // count past the end
        {2, 0, 1},         // fewer than three vertices
        {3, 0, 1, 9},      // index not a vertex
        {0, 1, -1, 2, -1}, // terminated strips too short
    };
    for (const auto& strips : bad) {
        // Four points make 0 to 3 the valid indices, which puts the 9 above out of range.
        TriMesh m = scattered_points(4);
        m.tristrips = strips;
        trimesh::ScopedLogCapture log;
        // Each of these calls has to read the strips, and none may add faces or normals or rewrite
        // the strips, not even partly.
        m.unpackTriangleStrips();
        m.convertStrips(trimesh::TriMesh::Terminated);
        m.convertStrips(trimesh::TriMesh::Length);
        m.computeNormals();
        EXPECT_TRUE(m.faces.empty());
        EXPECT_TRUE(m.normals.empty());
        EXPECT_EQ(m.tristrips, strips);
        EXPECT_FALSE(log.errors().empty());
        EXPECT_FALSE(m.isConsistent());
    }
}

TEST(Strips, BuildRoundTripsFaces) {
    TriMesh single = scattered_points(3);
    single.faces = {TriMesh::Face(0, 1, 2)};
    trimesh::ScopedLogCapture log;
    single.buildTriangleStrips();
    EXPECT_EQ(single.tristrips, (std::vector<int>{3, 0, 1, 2}));
    // The average counts triangles, not vertices: the one strip 0 1 2 has length 1.0.
    EXPECT_NE(log.messages().find("1 strips (Avg. length 1.0)"), std::string::npos);

    // Three refinements of 20 faces give 20 * 64 = 1280 faces, so the size limit below is 2560
    // values.
    TriMesh sphere = icosphere(3);
    sphere.buildTriangleStrips(TriMesh::Terminated);
    EXPECT_EQ(sphere.tristrips.back(), -1);
    // Gets only vertices and strips, so its faces can come from nowhere but the unpacking.
    TriMesh unpacked;
    unpacked.vertices = sphere.vertices;
    unpacked.tristrips = sphere.tristrips;
    unpacked.unpackTriangleStrips();
    EXPECT_EQ(faceSet(unpacked), faceSet(sphere));
    // Strips are long: far fewer strip values than 4 per face.
    EXPECT_LT(sphere.tristrips.size(), 2 * sphere.faces.size());
}

TEST(RangeGrid, CellsSplitAlongShorterDiagonal) {
    struct Case {
        vec3 ul;
        std::vector<TriMesh::Face> faces;
    };
    const Case cases[] = {
        {vec3(0, 1, 1), {{0, 1, 2}, {1, 3, 2}}},  // equal diagonals
        {vec3(-1, 2, 1), {{0, 1, 3}, {0, 3, 2}}}, // ul-lr longer
        {vec3(0, 0, 0), {{0, 1, 3}}},             // ul at the origin: missing
    };
    // Each case is one cell with corners 0 and 1 below, 2 and 3 above. With ul at (-1, 2, 1) the
    // diagonal 1-2 has squared length 8 against 2 for 0-3, so the cut runs along 0-3. Equal
    // lengths cut along 1-2.
    for (const auto& c : cases) {
        TriMesh m;
        m.vertices = {vec3(0, 0, 1), vec3(1, 0, 1), c.ul, vec3(1, 1, 1)};
        m.rangegrid = {0, 1, 2, 3};
        m.gridcols = m.gridrows = 2;
        m.triangulateGrid(false);
        EXPECT_EQ(m.faces, c.faces);
    }
    TriMesh bad;
    bad.vertices = {vec3(0, 0, 1)};
    // Three entries cannot fill a 2 by 2 grid, so needFaces must log an error and make no faces.
    bad.rangegrid = {0, 0, 0};
    bad.gridcols = bad.gridrows = 2;
    trimesh::ScopedLogCapture log;
    bad.needFaces();
    EXPECT_TRUE(bad.faces.empty());
    EXPECT_FALSE(log.errors().empty());
}

TEST(RangeGrid, FeatureSizeAndSliverRemoval) {
    TriMesh eq;
    // Height of an equilateral triangle of side 2. Every edge in the mesh is then 2 long, so the
    // feature size is 2 whichever edges are measured.
    const float h = std::sqrt(3.0f);
    for (int i = 0; i < 1000; ++i) {
        eq.vertices.insert(eq.vertices.end(), {vec3(0, 0, 0), vec3(2, 0, 0), vec3(1, h, 0)});
        eq.faces.emplace_back(3 * i, 3 * i + 1, 3 * i + 2);
    }
    EXPECT_NEAR(eq.featureSize(), 2.0f, 1e-5f);
    EXPECT_EQ(eq.featureSize(), eq.featureSize());

    // Unit triangles set the typical edge; a 10-10-0.1 sliver goes, an
    // equilateral triangle of side 10 stays.
    TriMesh m;
    for (int i = 0; i < 30; ++i) {
        int b = int(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0.5f, 0.8f, 0)});
        m.faces.emplace_back(b, b + 1, b + 2);
    }
    int b = int(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {vec3(0, 0, 0), vec3(0.1f, 0, 0), vec3(0.05f, 9.99987f, 0),
                                         vec3(10, 0, 0), vec3(5, 5 * h, 0)});
    m.faces.emplace_back(b, b + 1, b + 2); // sliver
    m.faces.emplace_back(b, b + 3, b + 4); // equilateral, side 10
    m.removeSliverFaces();
    // Of 32 faces only the sliver goes. Its vertices stay, which is why the last face still has
    // the indices b, b + 3 and b + 4.
    ASSERT_EQ(m.faces.size(), 31u);
    EXPECT_EQ(m.faces.back(), TriMesh::Face(b, b + 3, b + 4));
}

TEST(Removal, RemoveFaces) {
    TriMesh m = icosphere(0);
    m.buildAcrossEdgeMap();
    m.computeBoundingBox();
    trimesh::ScopedLogCapture log;
    // Even when no face is flagged, the call must leave the adjacency tables empty.
    m.removeFaces(std::vector<bool>(m.faces.size(), false));
    EXPECT_EQ(log.messages(), "Removing faces... None removed.\n");
    EXPECT_EQ(m.faces.size(), 20u);
    EXPECT_TRUE(m.acrossfaces.empty());
    EXPECT_TRUE(m.vertexfaces.empty());

    TriMesh three = scattered_points(5);
    three.faces = {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}};
    three.computeBoundingBox();
    // A true flag removes the face at that position; the others keep their order, and the bounding
    // box is marked invalid.
    three.removeFaces({false, true, false});
    EXPECT_EQ(three.faces, (std::vector<TriMesh::Face>{{0, 1, 2}, {2, 3, 4}}));
    EXPECT_FALSE(three.bbox.valid);

    // Clears the capture so that the error found below can only come from the short list.
    log.reset();
    three.removeFaces({true}); // short flag list
    EXPECT_EQ(three.faces.size(), 2u);
    EXPECT_NE(log.errors().find("1 flags for 2 faces"), std::string::npos);
}

TEST(Removal, RemapVerts) {
    TriMesh m = scattered_points(3);
    m.faces = {TriMesh::Face(0, 1, 2)};
    m.normals = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    // A copy does not carry normals, so this one holds just the vertices and the face.
    const TriMesh before = m;
    // In order: too few entries, two vertices sent to one place, an index past the end, and a
    // negative value other than -1.
    const std::vector<std::vector<int>> invalid = {{0, 1}, {0, 0, 1}, {0, 1, 3}, {0, -2, 1}};
    for (const auto& table : invalid) {
        trimesh::ScopedLogCapture log;
        trimesh::remap_verts(&m, table);
        EXPECT_FALSE(log.errors().empty());
        EXPECT_EQ(m.vertices, before.vertices);
        EXPECT_EQ(m.faces, before.faces);
    }
    {
        trimesh::ScopedLogCapture log;
        trimesh::remap_verts(&m, {0, 1});
        EXPECT_EQ(log.errors(), "remap_verts called with wrong table size!\n");
    }
    // Swaps vertices 0 and 1. Their normals move with them, and the face is renumbered to 1 0 2 so
    // that it keeps the same corners.
    trimesh::remap_verts(&m, {1, 0, 2});
    EXPECT_EQ(m.vertices[0], before.vertices[1]);
    EXPECT_EQ(m.vertices[1], before.vertices[0]);
    EXPECT_EQ(m.normals[0], vec3(0, 1, 0));
    EXPECT_EQ(m.faces[0], TriMesh::Face(1, 0, 2));

    TriMesh short_normals = before;
    // One normal for three vertices: the mismatch must be noticed before any vertex is moved.
    short_normals.normals = {vec3(1, 0, 0)};
    trimesh::ScopedLogCapture log;
    trimesh::remap_verts(&short_normals, {1, 0, 2});
    EXPECT_EQ(short_normals.vertices, before.vertices);
    EXPECT_FALSE(log.errors().empty());

    // An entry of -1 drops the vertex, and a face that loses its corners goes too.
    trimesh::remap_verts(&m, {-1, -1, -1});
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.faces.empty());
}

TEST(Removal, RemoveVerticesKeepsMeshConsistent) {
    TriMesh m = scattered_points(5);
    m.faces = {{0, 1, 2}, {2, 3, 4}};
    m.computeBoundingBox();
    // Dropping vertex 4 also drops face 2 3 4. The box must be valid afterwards and fit the
    // remaining points, so its largest x falls from 4 to 3.
    m.removeVertices({false, false, false, false, true});
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.faces, (std::vector<TriMesh::Face>{{0, 1, 2}}));
    ASSERT_TRUE(m.bbox.valid);
    EXPECT_EQ(m.bbox.max[0], 3.0f);

    // Strips only: orphans go, the strips use the new indices, no faces stay.
    TriMesh s = scattered_points(6);
    // Vertices 0 and 3 are unused. Closing the gaps turns 1 2 4 5 into 0 1 2 3.
    s.tristrips = {4, 1, 2, 4, 5};
    s.removeOrphanVertices();
    EXPECT_EQ(s.vertices.size(), 4u);
    EXPECT_TRUE(s.faces.empty());
    TriMesh unpacked = s;
    // Assigned explicitly, so the check does not depend on what a copy carries over.
    unpacked.tristrips = s.tristrips;
    unpacked.unpackTriangleStrips();
    TriMesh expected = scattered_points(4);
    expected.faces = {{0, 1, 2}, {2, 1, 3}};
    EXPECT_EQ(faceSet(unpacked), faceSet(expected));
}

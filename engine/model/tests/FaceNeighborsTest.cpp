#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <random>

namespace Plyvex {
namespace {

// The pairing rule written out plainly: each free slot of each face in order
// takes the first later face that runs the edge the other way from its first
// position of the edge's far end, with that slot free. Quadratic.
std::vector<Vec3i32> face_ordered_pairing(const IndexedMesh& mesh) {
    std::vector<Vec3i32> neighbors(mesh.indices.size(), Vec3i32(-1, -1, -1));
    for (size_t a = 0; a < mesh.indices.size(); ++a)
        for (int k = 0; k < 3; ++k) {
            if (neighbors[a][k] != -1)
                continue;
            const int32_t s = mesh.indices[a][k];
            const int32_t e = mesh.indices[a][next_corner(k)];
            for (size_t b = a + 1; b < mesh.indices.size(); ++b) {
                const Vec3i32& other = mesh.indices[b];
                const int f = other[0] == e ? 0 : other[1] == e ? 1 : other[2] == e ? 2 : -1;
                if (f < 0 || other[next_corner(f)] != s || neighbors[b][f] != -1)
                    continue;
                neighbors[a][k] = int32_t(b);
                neighbors[b][f] = int32_t(a);
                break;
            }
        }
    return neighbors;
}

TEST(FaceNeighbors, TetrahedronAndSharedEdge) {
    const IndexedMesh tet = test::tetrahedron();
    const std::vector<Vec3i32> expected = {{2, 3, 1}, {0, 3, 2}, {1, 3, 0}, {0, 2, 1}};
    EXPECT_EQ(indexed_mesh_face_neighbors(tet), expected);
    EXPECT_EQ(indexed_mesh_face_neighbors_parallel(tet), expected);

    // Three faces on edge 0-1: the lowest oppositely wound face wins, the third
    // face's slot stays open, and faces running it the same way never pair.
    IndexedMesh fan;
    fan.vertices.resize(6);
    fan.indices = {{0, 1, 2}, {0, 1, 5}, {1, 0, 3}, {1, 0, 4}};
    const std::vector<Vec3i32> fan_expected = {{2, -1, -1}, {3, -1, -1}, {0, -1, -1}, {1, -1, -1}};
    EXPECT_EQ(indexed_mesh_face_neighbors(fan), fan_expected);
    EXPECT_EQ(indexed_mesh_face_neighbors_parallel(fan), fan_expected);

    EXPECT_TRUE(indexed_mesh_face_neighbors(IndexedMesh{}).empty());
    EXPECT_TRUE(indexed_mesh_face_neighbors_parallel(IndexedMesh{}).empty());
}

TEST(FaceNeighbors, VertexFaceTableListsFacesInOrder) {
    IndexedMesh mesh;
    mesh.vertices.resize(4);
    mesh.indices = {{0, 1, 2}, {2, 2, 3}, {3, 0, 2}};
    const VertexFaceTable table(mesh);
    EXPECT_EQ(std::vector<uint32_t>(table.faces_of(2).begin(), table.faces_of(2).end()),
              (std::vector<uint32_t>{0, 1, 1, 2}));
    EXPECT_TRUE(table.faces_of(1).size() == 1 && table.faces_of(1)[0] == 0);
}

// On several threads the table is built in runs of vertices, on one in a single
// pass; each vertex's list must be its faces in increasing order, a face naming
// it twice listed twice, whatever the runs and however many vertices no face uses.
TEST(FaceNeighbors, VertexFaceTableEqualsPlainListsOverManyVertices) {
    struct Case {
        const char* what;
        size_t vertex_count;
        uint32_t face_count;
        uint32_t spread; // faces use vertices below this only
    };
    const Case cases[] = {
        {"one run, most vertices unused", 5000, 300, 40},
        {"many runs, the last one short", 70001, 200000, 70001},
        {"faces only in the first and crowded", 50000, 30000, 7},
        {"a single vertex", 1, 20, 1},
        {"no face", 9000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(11);
        IndexedMesh mesh;
        mesh.vertices.resize(c.vertex_count);
        for (uint32_t f = 0; f < c.face_count; ++f)
            mesh.indices.emplace_back(random() % c.spread, random() % c.spread,
                                      random() % c.spread);
        std::vector<std::vector<uint32_t>> plain(c.vertex_count);
        for (uint32_t f = 0; f < c.face_count; ++f)
            for (int k = 0; k < 3; ++k)
                plain[size_t(mesh.indices[f][k])].push_back(f);
        for (const int thread_count : {1, 8}) {
            SCOPED_TRACE(thread_count);
            size_t differing = 0;
            tbb::task_arena(thread_count).execute([&] {
                const VertexFaceTable table(mesh);
                for (size_t v = 0; v < c.vertex_count; ++v) {
                    const std::span<const uint32_t> faces = table.faces_of(v);
                    differing += size_t(
                        !std::equal(faces.begin(), faces.end(), plain[v].begin(), plain[v].end()));
                }
            });
            EXPECT_EQ(differing, 0u);
        }
    }
}

// Built in a loop whose task group is being cancelled, as when the other branch
// of a colour pass threw, the table and the neighbours are still whole: a loop
// nested there returns with runs undone, and the half-filled table was read
// out of bounds.
TEST(FaceNeighbors, WholeInsideACancelledTaskGroup) {
    std::mt19937 random(5);
    IndexedMesh mesh;
    mesh.vertices.resize(70001);
    for (int f = 0; f < 200000; ++f)
        mesh.indices.emplace_back(random() % 70001, random() % 70001, random() % 70001);
    tbb::task_arena(8).execute([&] {
        const std::vector<Vec3i32> expected = indexed_mesh_face_neighbors_parallel(mesh);
        const VertexFaceTable outside(mesh);
        size_t differing = 0;
        std::vector<Vec3i32> inside;
        tbb::task_group_context outer;
        tbb::parallel_for(
            0, 1,
            [&](int) {
                outer.cancel_group_execution();
                const VertexFaceTable table(mesh);
                for (size_t v = 0; v < mesh.vertices.size(); ++v) {
                    const std::span<const uint32_t> a = table.faces_of(v);
                    const std::span<const uint32_t> b = outside.faces_of(v);
                    differing += size_t(!std::equal(a.begin(), a.end(), b.begin(), b.end()));
                }
                inside = indexed_mesh_face_neighbors_parallel(mesh);
            },
            outer);
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(inside, expected);
    });
}

TEST(FaceNeighbors, ParallelEqualsSerialOnElephant) {
    const auto elephant = test::refined_elephant();
    if (!elephant)
        GTEST_SKIP() << "libcgal-demo is not installed";
    const std::vector<Vec3i32> serial = indexed_mesh_face_neighbors(*elephant);
    EXPECT_EQ(indexed_mesh_face_neighbors_parallel(*elephant), serial);
    size_t open = 0;
    for (const Vec3i32& entry : serial)
        open += size_t((entry.array() < 0).count());
    EXPECT_EQ(open, 0u);
}

// A small vertex pool makes many edges shared by three or more faces, repeated
// faces and faces that name a vertex twice.
TEST(FaceNeighbors, ParallelEqualsSerialOnTangledFaces) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        IndexedMesh mesh;
        const uint32_t vertex_count = 6 + random() % 20;
        mesh.vertices.resize(vertex_count);
        const uint32_t face_count = 1 + random() % 400;
        for (uint32_t f = 0; f < face_count; ++f)
            mesh.indices.emplace_back(random() % vertex_count, random() % vertex_count,
                                      random() % vertex_count);
        SCOPED_TRACE(round);
        const std::vector<Vec3i32> serial = indexed_mesh_face_neighbors(mesh);
        EXPECT_EQ(serial, face_ordered_pairing(mesh));
        EXPECT_EQ(indexed_mesh_face_neighbors_parallel(mesh), serial);
    }
}

// Edges shared by many faces, which the builders pair by skipping the faces
// already taken: the result must still be exactly the face-ordered pairing.
TEST(FaceNeighbors, CrowdedEdgesPairInFaceOrder) {
    struct Case {
        const char* what;
        size_t vertex_count;
        std::vector<Vec3i32> faces;
    };
    std::vector<Case> cases;
    {
        // 300 copies of one tetrahedron: six edges of 600 faces each.
        const IndexedMesh tet = test::tetrahedron();
        Case c{"copies of one tetrahedron", tet.vertices.size(), {}};
        for (int copy = 0; copy < 300; ++copy)
            c.faces.insert(c.faces.end(), tet.indices.begin(), tet.indices.end());
        cases.push_back(std::move(c));
    }
    {
        // Runs of faces on edge 0-1 one way, then the other, then mixed, with
        // more faces one way than the other: the later ones stay open.
        Case c{"runs both ways on one edge", 400, {}};
        int32_t apex = 2;
        for (int i = 0; i < 40; ++i)
            c.faces.push_back({0, 1, apex++});
        for (int i = 0; i < 25; ++i)
            c.faces.push_back({1, 0, apex++});
        for (int i = 0; i < 60; ++i)
            c.faces.push_back(i % 3 == 0 ? Vec3i32(apex++, 1, 0) : Vec3i32(1, apex++, 0));
        for (int i = 0; i < 30; ++i)
            c.faces.push_back({apex++, 0, 1});
        cases.push_back(std::move(c));
    }
    {
        // Faces naming a vertex twice on a crowded edge: only a slot at the
        // first position of its start vertex is taken as a partner, and an edge
        // from a vertex to itself pairs only with another such edge.
        Case c{"faces naming a vertex twice", 12, {}};
        const Vec3i32 odd[] = {{0, 1, 0}, {1, 0, 1}, {0, 0, 1}, {1, 1, 0}, {0, 1, 2},
                               {1, 0, 3}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 1, 1}};
        for (int round = 0; round < 12; ++round)
            for (size_t i = 0; i < std::size(odd); ++i)
                c.faces.push_back(odd[(i * 7 + size_t(round)) % std::size(odd)]);
        cases.push_back(std::move(c));
    }
    {
        // Open edges only: single faces, and many faces all running one way.
        Case c{"open edges", 300, {{5, 6, 7}, {8, 9, 10}}};
        for (int32_t i = 0; i < 100; ++i)
            c.faces.push_back({0, 1, 11 + i});
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexedMesh mesh;
        mesh.vertices.resize(c.vertex_count);
        mesh.indices = c.faces;
        const std::vector<Vec3i32> expected = face_ordered_pairing(mesh);
        EXPECT_EQ(indexed_mesh_face_neighbors(mesh), expected);
        EXPECT_EQ(indexed_mesh_face_neighbors_parallel(mesh), expected);
    }
}

} // namespace
} // namespace Plyvex

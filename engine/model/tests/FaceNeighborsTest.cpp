#include "engine/model/FaceNeighbors.hpp"
#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <random>

namespace Plyvex {
namespace {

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
        EXPECT_EQ(indexed_mesh_face_neighbors_parallel(mesh), indexed_mesh_face_neighbors(mesh));
    }
}

} // namespace
} // namespace Plyvex

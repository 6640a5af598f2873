#include "engine/model/VertexNormals.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace Plyvex {
namespace {

TEST(VertexNormals, CornerAnglesWeighEveryFaceOfACubeCornerAlike) {
    // Each face meets a corner with 90 degrees however it is split into
    // triangles, so every corner gets the mean of its three face normals.
    const IndexedMesh cube = test::cube(2);
    const std::vector<Vec3f> normals =
        indexed_mesh_vertex_normals(cube, VertexNormalWeighting::CornerAngle);
    for (size_t v = 0; v < cube.vertices.size(); ++v) {
        const Vec3f expected = cube.vertices[v] / 3.f;
        EXPECT_TRUE(normals[v].isApprox(expected, 1e-5f)) << "vertex " << v;
    }
}

TEST(VertexNormals, WeightsOfOneTriangleAndUnusedVertices) {
    IndexedMesh mesh;
    // Right angle at corner 0, legs 3 and 4, hypotenuse 5; vertex 3 unused.
    mesh.vertices = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {9, 9, 9}};
    mesh.indices = {{0, 1, 2}};
    EXPECT_EQ(indexed_mesh_triangle_normal(mesh.indices[0], mesh.vertices), Vec3f(0, 0, 1));
    EXPECT_FLOAT_EQ(indexed_mesh_corner_angle(0, mesh.indices[0], mesh.vertices),
                    float(std::numbers::pi / 2));
    EXPECT_NEAR(indexed_mesh_corner_angle(1, mesh.indices[0], mesh.vertices), std::atan2(4.f, 3.f),
                1e-6f);
    for (const VertexNormalWeighting w :
         {VertexNormalWeighting::Uniform, VertexNormalWeighting::CornerAngle,
          VertexNormalWeighting::EdgeLengthProduct}) {
        const std::vector<Vec3f> normals = indexed_mesh_vertex_normals(mesh, w);
        for (size_t v = 0; v < 3; ++v)
            EXPECT_TRUE(normals[v].isApprox(Vec3f(0, 0, 1))) << "vertex " << v;
        EXPECT_EQ(normals[3], Vec3f::Zero());
    }
    // A flat triangle keeps its unnormalised zero cross product.
    EXPECT_EQ(indexed_mesh_triangle_normal(Vec3i32(0, 1, 1), mesh.vertices), Vec3f::Zero());
}

TEST(VertexNormals, EdgeLengthProductsWeighTheTrianglesAtASharedVertex) {
    IndexedMesh mesh;
    // At vertex 0: a triangle in z = 0 with legs 1 and 1 (weight 1, normal +z) and
    // one in x = 0 with legs 2 and 3 (weight 6, normal +x).
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 3}};
    mesh.indices = {{0, 1, 2}, {0, 3, 4}};
    const std::vector<Vec3f> normals =
        indexed_mesh_vertex_normals(mesh, VertexNormalWeighting::EdgeLengthProduct);
    EXPECT_TRUE(normals[0].isApprox(Vec3f(6, 0, 1) / 7.f, 1e-6f)) << normals[0].transpose();
    const std::vector<Vec3f> uniform =
        indexed_mesh_vertex_normals(mesh, VertexNormalWeighting::Uniform);
    EXPECT_TRUE(uniform[0].isApprox(Vec3f(1, 0, 1) / 2.f, 1e-6f));
}

} // namespace
} // namespace Plyvex

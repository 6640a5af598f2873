#include "engine/slicing/MeshCut.hpp"

#include "engine/model/TriangleMesh.hpp"
#include "engine/slicing/SlicingExceptions.hpp"
#include "engine/slicing/tests/AreaSums.hpp"
#include "engine/slicing/tests/MeshFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Plyvex {
namespace {

// The cube [0, 10]^3.
IndexedMesh cube10() {
    return test::cube(10, Vec3f(5, 5, 5));
}

IndexedMeshStats stats_of(const IndexedMesh& mesh) {
    return TriangleMesh(mesh).stats;
}

TEST(MeshCut, CubeThroughItsMiddle) {
    IndexedMesh upper, lower;
    cut_mesh(cube10(), 5.f, &upper, &lower, true);
    for (const IndexedMesh* part : {&upper, &lower}) {
        const IndexedMeshStats s = stats_of(*part);
        EXPECT_EQ(s.open_edges, 0);
        EXPECT_EQ(s.number_of_parts, 1);
        EXPECT_NEAR(s.volume, 500, 1e-3);
        // Four corners and one vertex per cut point: the copies made by the
        // two faces of every cut edge weld into one.
        EXPECT_EQ(part->vertices.size(), 12u);
        EXPECT_TRUE(part->properties.empty());
    }
    EXPECT_NEAR(stats_of(upper).min.z(), 5, 1e-6);
    EXPECT_NEAR(stats_of(lower).max.z(), 5, 1e-6);

    // Without caps: two open boxes.
    cut_mesh(cube10(), 5.f, &upper, &lower, false);
    EXPECT_EQ(stats_of(upper).open_edges, 8);
    EXPECT_EQ(stats_of(lower).open_edges, 8);
}

TEST(MeshCut, PlaneThroughHorizontalFaces) {
    struct Case {
        const char* name;
        float h;
    };
    // At the top face, and 0.0005 mm above it (within the tolerance): the top
    // face goes to neither part, everything else below; the cap replaces it.
    for (const Case& c : {Case{"at the face", 10.f}, Case{"just above", 10.0005f}}) {
        SCOPED_TRACE(c.name);
        IndexedMesh upper, lower;
        cut_mesh(cube10(), c.h, &upper, &lower, true);
        EXPECT_TRUE(upper.indices.empty());
        const IndexedMeshStats s = stats_of(lower);
        EXPECT_EQ(s.open_edges, 0);
        EXPECT_NEAR(s.volume, 1000, 1e-2);
        EXPECT_EQ(lower.vertices.size(), 8u);
    }
    // Two boxes stacked on a shared plane cut at that plane: each keeps its
    // own box, the shared faces go to neither.
    IndexedMesh stacked = test::cube(10, Vec3f(5, 5, 5));
    IndexedMesh top = test::cube(10, Vec3f(5, 5, 15));
    const auto offset = int32_t(stacked.vertices.size());
    stacked.vertices.insert(stacked.vertices.end(), top.vertices.begin(), top.vertices.end());
    for (Vec3i32 f : top.indices)
        stacked.indices.push_back(f + Vec3i32::Constant(offset));
    IndexedMesh upper, lower;
    cut_mesh(stacked, 10.f, &upper, &lower, false);
    EXPECT_EQ(upper.indices.size(), 10u);
    EXPECT_EQ(lower.indices.size(), 10u);
    EXPECT_NEAR(stats_of(upper).min.z(), 10, 1e-6);
}

TEST(MeshCut, FaceThroughOneCornerSplitsInTwo) {
    // Corner 1 lies on the plane, corners 0 and 2 on either side.
    IndexedMesh face;
    face.vertices = {{0, 0, 0}, {10, 0, 5}, {0, 10, 10}};
    face.indices = {{0, 1, 2}};
    IndexedMesh upper, lower;
    cut_mesh(face, 5.f, &upper, &lower, false);
    ASSERT_EQ(upper.indices.size(), 1u);
    ASSERT_EQ(lower.indices.size(), 1u);
    // Both triangles use the corner and one new point at (0, 5, 5).
    for (const IndexedMesh* part : {&upper, &lower}) {
        const Vec3i32& f = part->indices[0];
        EXPECT_TRUE(std::any_of(f.begin(), f.end(), [&](int32_t i) {
            return part->vertices[size_t(i)] == Vec3f(10, 0, 5);
        }));
        EXPECT_TRUE(std::any_of(f.begin(), f.end(), [&](int32_t i) {
            return (part->vertices[size_t(i)] - Vec3f(0, 5, 5)).norm() < 1e-5f;
        }));
    }
    // Winding kept: both normals point the way the face's normal does.
    const Vec3f normal =
        (face.vertices[1] - face.vertices[0]).cross(face.vertices[2] - face.vertices[1]);
    for (const IndexedMesh* part : {&upper, &lower}) {
        const Vec3i32& f = part->indices[0];
        const Vec3f& a = part->vertices[size_t(f[0])];
        const Vec3f& b = part->vertices[size_t(f[1])];
        const Vec3f& c = part->vertices[size_t(f[2])];
        EXPECT_GT((b - a).cross(c - b).dot(normal), 0);
    }
}

TEST(MeshCut, OnlyTheRequestedSide) {
    IndexedMesh lower;
    cut_mesh(cube10(), 3.f, nullptr, &lower, true);
    EXPECT_NEAR(stats_of(lower).volume, 300, 1e-3);
    EXPECT_EQ(stats_of(lower).open_edges, 0);
    // Nothing asked for: nothing done, not even the range check.
    IndexedMesh far = cube10();
    far.vertices[0].x() = 5000;
    EXPECT_NO_THROW(cut_mesh(far, 3.f, nullptr, nullptr, true));
    EXPECT_THROW(cut_mesh(far, 3.f, nullptr, &lower, true), SlicingError);
}

TEST(MeshCut, CapRegionsNestHoles) {
    // A 20 mm ring around a 10 mm hole, and an island inside the hole.
    const IndexedMesh outer = test::cube(20, Vec3f(0, 0, 0));
    IndexedMesh hollow = outer;
    IndexedMesh inner = test::cube(10, Vec3f(0, 0, 0));
    for (Vec3i32& f : inner.indices)
        std::swap(f[1], f[2]);
    IndexedMesh island = test::cube(4, Vec3f(0, 0, 0));
    for (const IndexedMesh* part : {&inner, &island}) {
        const auto offset = int32_t(hollow.vertices.size());
        hollow.vertices.insert(hollow.vertices.end(), part->vertices.begin(), part->vertices.end());
        for (Vec3i32 f : part->indices)
            hollow.indices.push_back(f + Vec3i32::Constant(offset));
    }
    IndexedMesh upper, lower;
    cut_mesh(hollow, 0.f, &upper, &lower, true);
    for (const IndexedMesh* part : {&upper, &lower}) {
        const IndexedMeshStats s = stats_of(*part);
        EXPECT_EQ(s.open_edges, 0);
        EXPECT_NEAR(s.volume, (8000 - 1000 + 64) / 2., 1e-2);
    }
}

} // namespace
} // namespace Plyvex

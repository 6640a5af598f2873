/*
 * Exercises the public mesh helpers on small cubes: the texts and icon of checkMesh, the parts
 * cut_horizontal appends, and repairMesh where no system service exists. Meshes are damaged by
 * hand, one defect at a time, so each message can be traced to its cause. Parts from a cut belong
 * to the caller, who deletes them. The last test covers Matrix again, with its decomposition and
 * shared copies.
 */
#include <stratum/Matrix.h>
#include <stratum/MeshTools.h>

#include "engine_api/MeshConversion.hpp"

#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/RecordingTracer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

std::unique_ptr<trimesh::TriMesh> mesh_tools_cube(float side) {
    // Resting on z = 0.
    return std::unique_ptr<trimesh::TriMesh>(
        stratum::indexed_mesh_to_trimesh(Plyvex::test::cube(side, Plyvex::Vec3f(0, 0, side / 2))));
}

float mesh_tools_height(const trimesh::TriMesh& mesh) {
    // The mesh needs at least one vertex, since both iterators are dereferenced.
    auto [low, high] =
        std::minmax_element(mesh.vertices.begin(), mesh.vertices.end(),
                            [](const auto& a, const auto& b) { return a[2] < b[2]; });
    return (*high)[2] - (*low)[2];
}

TEST(ApiMeshTools, CheckMeshTexts) {
    EXPECT_EQ(stratum::checkMesh(nullptr).message, "");
    EXPECT_EQ(stratum::checkMesh(nullptr).iconName, "");
    auto clean = mesh_tools_cube(10);
    EXPECT_EQ(stratum::checkMesh(clean.get()).message, "");
    EXPECT_EQ(stratum::checkMesh(clean.get()).iconName, "");

    // One face turned inside out is repaired, nothing remains.
    auto flipped = mesh_tools_cube(10);
    // Swapping two corners reverses the winding of the face and leaves its edges and position
    // alone.
    std::swap(flipped->faces[0][1], flipped->faces[0][2]);
    const stratum::CheckInfo repaired = stratum::checkMesh(flipped.get());
    EXPECT_EQ(repaired.iconName, "obj_warning");
    // A reverse search from position 0 can match only at the start, so this says the message
    // begins with a space.
    EXPECT_EQ(repaired.message.rfind(" ", 0), 0u);
    EXPECT_NE(repaired.message.find(" errors repaired\n"), std::string::npos);
    EXPECT_EQ(repaired.message.find("Remaining"), std::string::npos);

    // A missing face leaves open edges.
    auto open = mesh_tools_cube(10);
    // The missing triangle leaves its three edges with one face each, which is the 3 in the
    // expected text.
    open->faces.pop_back();
    const stratum::CheckInfo remaining = stratum::checkMesh(open.get());
    EXPECT_EQ(remaining.iconName, "obj_warning");
    EXPECT_NE(remaining.message.find("Remaining errors:\n\t3 non-manifold edges \n"),
              std::string::npos)
        << remaining.message;

    // A face beyond the vertices is reported, never read.
    auto broken = mesh_tools_cube(10);
    // A cube has 8 vertices, so an index of 1000 lies far outside the array; the check must come
    // before anything looks the vertex up.
    broken->faces[2][0] = 1000;
    const stratum::CheckInfo refused = stratum::checkMesh(broken.get());
    EXPECT_EQ(refused.iconName, "obj_warning");
    EXPECT_NE(refused.message.find("refers to vertex 1000"), std::string::npos);
}

TEST(ApiMeshTools, CutHorizontalKeepsTheAskedSideAndAppends) {
    auto cube = mesh_tools_cube(10);
    // The entry already in the list shows that parts are appended: it stays first and the new ones
    // follow at 1 and 2.
    std::vector<trimesh::TriMesh*> parts{nullptr};
    // A last argument of 1 keeps the part below the cut, 4 high, and 0 the part above it, 10 - 4 =
    // 6 high.
    EXPECT_TRUE(stratum::cut_horizontal(cube.get(), 4, parts, 1));
    EXPECT_TRUE(stratum::cut_horizontal(cube.get(), 4, parts, 0));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], nullptr);
    EXPECT_NEAR(mesh_tools_height(*parts[1]), 4, 1e-4);
    EXPECT_NEAR(mesh_tools_height(*parts[2]), 6, 1e-4);
    delete parts[1];
    delete parts[2];

    // A cube floating at z = 5 is set on the bed before the cut.
    auto floating = std::unique_ptr<trimesh::TriMesh>(
        stratum::indexed_mesh_to_trimesh(Plyvex::test::cube(10, Plyvex::Vec3f(0, 0, 10))));
    parts.clear();
    // This cube spans z = 5 to 15, so a cut at 4 in its own coordinates would miss it; a part 4
    // high proves the height is measured from its underside.
    stratum::cut_horizontal(floating.get(), 4, parts, 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NEAR(mesh_tools_height(*parts[0]), 4, 1e-4);
    delete parts[0];
    // Drops the pointer just deleted. A null mesh then returns true and adds nothing, so callers
    // cannot take true as a promise of a new part.
    parts.clear();
    EXPECT_TRUE(stratum::cut_horizontal(nullptr, 4, parts, 1));
    EXPECT_TRUE(parts.empty());
}

TEST(ApiMeshTools, RepairMeshWithoutTheSystemServiceGivesNull) {
    auto cube = mesh_tools_cube(10);
    // The tracer is optional: null gives the same null result as a real one.
    EXPECT_EQ(stratum::repairMesh(cube.get(), nullptr), nullptr);
    testing_support::RecordingTracer tracer;
    EXPECT_EQ(stratum::repairMesh(cube.get(), &tracer), nullptr);
    ASSERT_FALSE(tracer.progress_values.empty());
    // Progress is reported even though the repair yields no mesh.
    EXPECT_EQ(tracer.progress_values.front(), 0.1f);
}

TEST(ApiMatrix, DecompositionAndSharedCopies) {
    stratum::Matrix matrix;
    EXPECT_EQ(matrix.get_offset(), trimesh::Vec3d(0, 0, 0));
    EXPECT_EQ(matrix.get_rotation(), trimesh::Vec3d(0, 0, 0));
    EXPECT_EQ(matrix.get_scaling_factor(), trimesh::Vec3d(1, 1, 1));
    matrix.set_offset(trimesh::Vec3d(1, 2, 3));
    // Kept as a transform of its own, since the matrix is overwritten further down.
    const trimesh::XForm<double> moved = matrix.get_matrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(moved.m[i], i == 12   ? 1
                              : i == 13 ? 2
                              : i == 14 ? 3
                                        : trimesh::XForm<double>().m[i]);

    trimesh::XForm<double> turned; // 90 degrees about Z
    turned.m[0] = 0;
    turned.m[1] = 1;
    turned.m[4] = -1;
    turned.m[5] = 0;
    matrix.set_matrix(turned);
    const trimesh::Vec3d rotation = matrix.get_rotation();
    EXPECT_NEAR(rotation[0], 0, 1e-12);
    EXPECT_NEAR(rotation[1], 0, 1e-12);
    EXPECT_NEAR(rotation[2], std::numbers::pi / 2, 1e-12);

    trimesh::XForm<double> mirrored;
    // A mirror shows up as a positive scale of 2, because the scale is a column's length.
    mirrored.m[0] = -2;
    matrix.set_matrix(mirrored);
    EXPECT_NEAR(matrix.get_scaling_factor()[0], 2, 1e-12);

    trimesh::XForm<double> shifted;
    shifted.m[12] = 5;
    matrix.set_matrix(shifted);
    stratum::Matrix copy;
    copy = matrix; // shares the transform
    // Written through the copy and read through the original; the offset of 5 must survive the new
    // scale.
    copy.set_scaling_factor(trimesh::Vec3d(2, 2, 2));
    EXPECT_EQ(matrix.get_offset(), trimesh::Vec3d(5, 0, 0));
    EXPECT_NEAR(matrix.get_scaling_factor()[2], 2, 1e-12);
}

} // namespace

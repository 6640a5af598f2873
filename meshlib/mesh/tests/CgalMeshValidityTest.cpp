// The shared CGAL mesh check tells sound solids from every kind of broken mesh
// the library's roads have returned, and survives meshes CGAL cannot build.

#include "testing/CgalMeshValidity.hpp"

#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// One row of the table: a mesh and what the check must report for it. The edge counts are expected
// exactly, while self-intersection is compared merely as present or absent, so the number of
// crossing pairs is free to change.
struct ValidityCase {
    std::string name;
    trimesh::TriMesh mesh;
    bool valid;
    bool built;
    size_t boundary;
    size_t non_manifold;
    bool self_intersecting;
};

trimesh::TriMesh validity_shifted_copy(trimesh::TriMesh m, trimesh::vec3 by) {
    for (auto& v : m.vertices)
        v += by;
    return m;
}

trimesh::TriMesh validity_joined(const trimesh::TriMesh& a, const trimesh::TriMesh& b) {
    trimesh::TriMesh m = a;
    // Faces of b index b's own vertices, so they move up by the vertex count of a, read before the
    // insert. With an 8-vertex cube as a, vertex 0 of b becomes 8. Equal positions are not merged.
    const int offset = int(m.vertices.size());
    m.vertices.insert(m.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (const auto& f : b.faces)
        m.faces.emplace_back(f[0] + offset, f[1] + offset, f[2] + offset);
    return m;
}

std::vector<ValidityCase> validity_cases() {
    std::vector<ValidityCase> cases;
    const trimesh::TriMesh cube = meshtest::unitCube();
    cases.push_back({"cube", cube, true, true, 0, 0, false});
    cases.push_back({"sphere", meshtest::icosphere(2), true, true, 0, 0, false});

    trimesh::TriMesh open = cube;
    // The dropped triangle leaves its three edges with one face each, hence 3 boundary edges; the
    // mesh still builds.
    open.faces.pop_back();
    cases.push_back({"cube without a face", open, false, true, 3, 0, false});

    trimesh::TriMesh inverted = cube;
    // Swapping two corners reverses the winding of each triangle, so neighbours still agree and
    // the surface stays closed. Just the orientation is wrong, which is why both edge counts stay
    // 0.
    for (auto& f : inverted.faces)
        std::swap(f[1], f[2]);
    cases.push_back({"inside-out cube", inverted, false, true, 0, 0, false});

    // Two cubes overlapping by half: each closed, together crossing.
    cases.push_back({"overlapping cubes",
                     validity_joined(cube, validity_shifted_copy(cube, {0.5f, 0.5f, 0.5f})), false,
                     true, 0, 0, true});

    // Two cubes sharing one edge by index: that edge has four faces.
    trimesh::TriMesh second = validity_shifted_copy(cube, {1.0f, 1.0f, 0.0f});
    trimesh::TriMesh shared = validity_joined(cube, second);
    // Vertex 0 of the second cube sits on vertex 3 of the first, vertex 4 on 7.
    for (auto& f : shared.faces)
        for (int k = 0; k < 3; ++k)
            f[k] = f[k] == 8 ? 3 : f[k] == 12 ? 7 : f[k];
    // Corners 8 and 12 now read 3 and 7, so edge 3-7 belongs to both cubes and counts once as
    // non-manifold. The mesh is expected not to build, with no self-intersection reported.
    cases.push_back({"cubes sharing an edge", shared, false, false, 0, 1, false});

    trimesh::TriMesh bad_index = cube;
    bad_index.faces[4][1] = 99;
    cases.push_back({"index out of range", bad_index, false, false, 0, 0, false});
    trimesh::TriMesh negative = cube;
    negative.faces[0][2] = -1;
    cases.push_back({"negative index", negative, false, false, 0, 0, false});

    trimesh::TriMesh nan = cube;
    // The indices are sound here; one non-finite coordinate must be enough to refuse the build.
    nan.vertices[5][1] = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"NaN corner", nan, false, false, 0, 0, false});

    // With no faces there is nothing to refuse, so the mesh counts as built, yet it must not pass
    // as a valid closed solid.
    cases.push_back({"empty", trimesh::TriMesh(), false, true, 0, 0, false});
    return cases;
}

TEST(CgalMeshValidity, TellsSoundSolidsFromBrokenMeshes) {
    for (const ValidityCase& c : validity_cases()) {
        SCOPED_TRACE(c.name);
        const testing_support::MeshValidity r = testing_support::cgal_mesh_validity(c.mesh);
        // GTEST_SKIP returns from the test body, so the first case ends the whole loop when the
        // check is unavailable.
        if (!r.available)
            GTEST_SKIP() << "libcgal-dev is not installed";
        EXPECT_EQ(r.valid_closed(), c.valid) << r.describe();
        EXPECT_EQ(r.built, c.built) << r.describe();
        EXPECT_EQ(r.boundary_edges, c.boundary) << r.describe();
        EXPECT_EQ(r.non_manifold_edges, c.non_manifold) << r.describe();
        EXPECT_EQ(r.self_intersecting_pairs > 0, c.self_intersecting) << r.describe();
        EXPECT_FALSE(r.describe().empty());
    }
}

TEST(CgalMeshValidity, ReportsTheVolumeAndTheOrientation) {
    const testing_support::MeshValidity cube =
        testing_support::expect_valid_closed_mesh(meshtest::unitCube(), "unit cube");
    EXPECT_NEAR(cube.volume, 1.0, 1e-12);
    trimesh::TriMesh inverted = meshtest::unitCube();
    for (auto& f : inverted.faces)
        std::swap(f[1], f[2]);
    // The volume is signed by the winding: reversing the triangles turns 1 into -1 while the
    // surface stays closed, so closed and outward have to be read separately.
    const testing_support::MeshValidity r = testing_support::cgal_mesh_validity(inverted);
    EXPECT_TRUE(r.closed);
    EXPECT_FALSE(r.outward);
    EXPECT_NEAR(r.volume, -1.0, 1e-12);
    EXPECT_FALSE(testing_support::is_valid_closed_mesh(inverted, "inverted"));
}

} // namespace

#include "testing/CgalDataMesh.hpp"

namespace {

// A real closed mesh passes: no false alarms on the data the roads are fed.
TEST(CgalMeshValidity, AcceptsARealClosedMesh) {
    const auto mesh = testing_support::cgal_data_triangles("elephant");
    if (!mesh)
        GTEST_SKIP() << "libcgal-dev (its data archive) is not installed";
    const auto r = testing_support::expect_valid_closed_mesh(*mesh, "elephant");
    EXPECT_GT(r.volume, 0.0);
}

} // namespace

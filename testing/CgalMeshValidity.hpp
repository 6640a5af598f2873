#pragma once

// Whether a triangle mesh is a sound solid, as CGAL sees it: closed, outward
// oriented, without non-manifold edges and without self-intersecting faces.
// The mesh comes as plain arrays, or as any type with `vertices` (three
// coordinates each) and `faces` (three indices each). A mesh CGAL cannot even
// build (an index out of range, a non-finite coordinate, a non-manifold or
// inconsistently wound face set) is reported, never a crash.
//
// The CGAL work lives in CgalMeshValidity.cpp, compiled optimised and without
// sanitizers, so that a check of a bunny-sized mesh stays well below a second
// in the sanitizer tree. Every test binary links it through plyvex_testing.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

struct MeshValidity {
    // False when libcgal-dev was not there at build time (the caller skips).
    bool available = false;
    size_t vertices = 0;
    size_t faces = 0;
    // Edge counts of the face list itself: edges with one face, edges with
    // more than two, interior edges whose two faces run them the same way,
    // and faces with a repeated corner.
    size_t boundary_edges = 0;
    size_t non_manifold_edges = 0;
    size_t inconsistent_edges = 0;
    size_t degenerate_faces = 0;
    // Set, with `reason`, when CGAL could not build a surface mesh from the
    // faces; the CGAL figures below are then unknown.
    bool built = false;
    std::string reason;
    bool closed = false;
    bool outward = false;
    // Pairs of faces that cross or overlap beyond a shared edge or corner
    // (CGAL's self_intersections).
    size_t self_intersecting_pairs = 0;
    // The first few of those pairs, as indices into the face list, for the
    // failure message.
    std::vector<std::array<size_t, 2>> first_intersecting_pairs;
    // Sum of the faces' signed tetrahedra against the origin (mm^3 for mm).
    double volume = 0.0;

    // A closed, outward oriented, edge-manifold mesh without
    // self-intersections.
    bool valid_closed() const {
        return built && closed && outward && boundary_edges == 0 && non_manifold_edges == 0 &&
               inconsistent_edges == 0 && degenerate_faces == 0 && self_intersecting_pairs == 0 &&
               faces > 0;
    }

    // One line for failure messages.
    std::string describe() const;
};

MeshValidity cgal_mesh_validity(const std::vector<std::array<double, 3>>& vertices,
                                const std::vector<std::array<int, 3>>& faces);

template <class Mesh>
MeshValidity cgal_mesh_validity(const Mesh& mesh) {
    std::vector<std::array<double, 3>> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const auto& p : mesh.vertices)
        vertices.push_back({double(p[0]), double(p[1]), double(p[2])});
    std::vector<std::array<int, 3>> faces;
    faces.reserve(mesh.faces.size());
    for (const auto& f : mesh.faces)
        faces.push_back({int(f[0]), int(f[1]), int(f[2])});
    return cgal_mesh_validity(vertices, faces);
}

// For EXPECT_TRUE / ASSERT_TRUE: the description on failure, with `label`
// naming the mesh.
template <class Mesh>
::testing::AssertionResult is_valid_closed_mesh(const Mesh& mesh, const std::string& label = "") {
    const MeshValidity report = cgal_mesh_validity(mesh);
    if (!report.available || report.valid_closed())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (label.empty() ? std::string() : label + ": ") << report.describe();
}

inline void skip_without_cgal(const MeshValidity& report) {
    if (!report.available)
        GTEST_SKIP() << "libcgal-dev is not installed";
}

// Expects a valid closed mesh and hands the report on (volume, counts); marks
// the test skipped, naming the package, when CGAL is absent (the statements
// after it in the test still run, as after any GTEST_SKIP in a helper).
template <class Mesh>
MeshValidity expect_valid_closed_mesh(const Mesh& mesh, const std::string& label = "") {
    const MeshValidity report = cgal_mesh_validity(mesh);
    if (!report.available) {
        skip_without_cgal(report);
        return report;
    }
    EXPECT_TRUE(report.valid_closed())
        << (label.empty() ? std::string() : label + ": ") << report.describe();
    return report;
}

} // namespace testing_support

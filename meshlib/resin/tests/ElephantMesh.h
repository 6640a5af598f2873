#pragma once
// CGAL's refined elephant (x100, millimetres, 88,928 triangles) standing on
// z = 0, as an exchange mesh, for the facetweave tests and benchmarks. Read
// from CGAL's data archive (Debian libcgal-dev); users link zlib.

#include "testing/CgalDataMesh.hpp"
#include "trimesh/TriMesh.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace resintest {

// Empty without CGAL's data.
inline std::optional<trimesh::TriMesh> elephantOnBed() {
    std::optional<testing_support::OffTriangles> off =
        testing_support::cgal_data_triangles("refined_elephant");
    if (!off) {
        return std::nullopt;
    }
    trimesh::TriMesh mesh;
    float minZ = std::numeric_limits<float>::max();
    for (const auto& v : off->vertices) {
        minZ = std::min(minZ, v[2] * 100.0f);
    }
    for (const auto& v : off->vertices) {
        mesh.vertices.emplace_back(v[0] * 100.0f, v[1] * 100.0f, v[2] * 100.0f - minZ);
    }
    for (const auto& f : off->faces) {
        mesh.faces.emplace_back(f[0], f[1], f[2]);
    }
    return mesh;
}

} // namespace resintest

/*
 * Builds the shapes the model tests measure against, from index tables written by hand or
 * triangles read from CGAL's data. box is a stretched cube and so shares its face table. The
 * elephant meshes pass through cgal_data_mesh, and an absent mesh travels up as an empty optional
 * for the caller to handle.
 */
#include "engine/model/tests/MeshFixtures.hpp"

#include "testing/CgalDataMesh.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

namespace Plyvex::test {

IndexedMesh tetrahedron() {
    IndexedMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.indices = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    return mesh;
}

IndexedMesh cube(float side, const Vec3f& centre) {
    IndexedMesh mesh;
    const float h = side / 2;
    // Bits 0, 1 and 2 of i pick the x, y and z side, so vertex 5 is (h, -h, h); the face table
    // below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(centre + Vec3f(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    mesh.indices = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return mesh;
}

IndexedMesh box(const Vec3f& min, const Vec3f& max) {
    IndexedMesh mesh = cube(2);
    // cube(2) has its corners at -1 and 1, so the sign alone tells min from max. Swapping min and
    // max on one axis would turn the faces inward.
    for (Vec3f& v : mesh.vertices)
        for (int k = 0; k < 3; ++k)
            v[k] = v[k] < 0 ? min[k] : max[k];
    return mesh;
}

IndexedMesh pyramid(float side, float height) {
    const float h = side / 2;
    IndexedMesh mesh;
    mesh.vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, height}};
    mesh.indices = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    return mesh;
}

std::optional<IndexedMesh> cgal_data_mesh(const std::string& name) {
    std::optional<testing_support::OffTriangles> off = testing_support::cgal_data_triangles(name);
    if (!off)
        return std::nullopt;
    IndexedMesh mesh;
    mesh.vertices.reserve(off->vertices.size());
    for (const auto& v : off->vertices)
        mesh.vertices.emplace_back(v[0], v[1], v[2]);
    mesh.indices.reserve(off->faces.size());
    for (const auto& f : off->faces)
        mesh.indices.emplace_back(f[0], f[1], f[2]);
    return mesh;
}

std::optional<IndexedMesh> refined_elephant() {
    return cgal_data_mesh("refined_elephant");
}

std::optional<IndexedMesh> refined_elephant_on_bed() {
    std::optional<IndexedMesh> mesh = refined_elephant();
    if (!mesh)
        return mesh;
    float min_z = std::numeric_limits<float>::max();
    // The lowest z is known only after all vertices are scaled, hence the second pass to lower
    // them.
    for (Vec3f& v : mesh->vertices) {
        v *= 100.f;
        min_z = std::min(min_z, v.z());
    }
    for (Vec3f& v : mesh->vertices)
        v.z() -= min_z;
    return mesh;
}

} // namespace Plyvex::test

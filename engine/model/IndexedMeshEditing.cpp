#include "engine/model/IndexedMeshEditing.hpp"

#include <utility>

namespace Plyvex {

size_t indexed_mesh_compact_vertices(IndexedMesh& mesh, bool shrink) {
    std::vector<int32_t> new_index(mesh.vertices.size(), -1);
    for (const Vec3i32& face : mesh.indices)
        for (const int32_t v : face)
            new_index[size_t(v)] = 0;
    size_t kept = 0;
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        if (new_index[v] == 0) {
            new_index[v] = int32_t(kept);
            mesh.vertices[kept++] = mesh.vertices[v];
        }
    const size_t removed = mesh.vertices.size() - kept;
    if (removed == 0)
        return 0;
    mesh.vertices.resize(kept);
    for (Vec3i32& face : mesh.indices)
        for (int32_t& v : face)
            v = new_index[size_t(v)];
    if (shrink)
        mesh.vertices.shrink_to_fit();
    return removed;
}

void indexed_mesh_flip_triangles(IndexedMesh& mesh) {
    for (Vec3i32& face : mesh.indices)
        std::swap(face[1], face[2]);
}

void indexed_mesh_merge(IndexedMesh& mesh, const IndexedMesh& other) {
    const auto offset = int32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
    mesh.indices.reserve(mesh.indices.size() + other.indices.size());
    for (const Vec3i32& face : other.indices)
        mesh.indices.push_back(face.array() + offset);
}

} // namespace Plyvex

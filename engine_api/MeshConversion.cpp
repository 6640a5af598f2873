#include "engine_api/MeshConversion.hpp"

#include <scrivo/KVLog.h>

namespace stratum {

Plyvex::Transform3d xform_to_transform3d(const trimesh::XForm<double>& xform) {
    Plyvex::Transform3d transform;
    std::copy(std::begin(xform.m), std::end(xform.m), transform.matrix().data());
    return transform;
}

bool trimesh_to_triangle_mesh(const trimesh::TriMesh* mesh, Plyvex::TriangleMesh& target) {
    if (!mesh || mesh->vertices.size() < 3 || mesh->faces.empty())
        return false;
    const size_t vertex_count = mesh->vertices.size();
    for (const auto& face : mesh->faces)
        for (int i = 0; i < 3; ++i)
            if (face[i] < 0 || size_t(face[i]) >= vertex_count) {
                scrivo::KVLog::Instance().error(
                    "trimesh_to_triangle_mesh: face index {} beyond the {} vertices.", face[i],
                    vertex_count);
                return false;
            }
    Plyvex::IndexedMesh indexed;
    indexed.vertices.reserve(vertex_count);
    for (const auto& vertex : mesh->vertices)
        indexed.vertices.emplace_back(vertex[0], vertex[1], vertex[2]);
    indexed.indices.reserve(mesh->faces.size());
    for (const auto& face : mesh->faces)
        indexed.indices.emplace_back(face[0], face[1], face[2]);
    target = Plyvex::TriangleMesh(std::move(indexed));
    return true;
}

} // namespace stratum

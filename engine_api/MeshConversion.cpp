#include "engine_api/MeshConversion.hpp"

#include <scrivo/KVLog.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace stratum {

Plyvex::Transform3d xform_to_transform3d(const trimesh::XForm<double>& xform) {
    Plyvex::Transform3d transform;
    std::copy(std::begin(xform.m), std::end(xform.m), transform.matrix().data());
    return transform;
}

std::string trimesh_fault(const trimesh::TriMesh& mesh) {
    const size_t vertex_count = mesh.vertices.size();
    // Not-a-number and infinite corners have no place on a plate and break every geometric
    // step (the convex hull among the first).
    for (size_t v = 0; v < vertex_count; ++v) {
        const auto& p = mesh.vertices[v];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text << "Vertex " << v << " has a coordinate that is not a finite number (" << p[0]
                 << ", " << p[1] << ", " << p[2] << ").";
            return text.str();
        }
    }
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (int i = 0; i < 3; ++i) {
            const int index = mesh.faces[f][i];
            if (index < 0 || size_t(index) >= vertex_count)
                return "Face " + std::to_string(f) + " refers to vertex " + std::to_string(index) +
                       ", but the mesh has " + std::to_string(vertex_count) + " vertices.";
        }
    return {};
}

bool trimesh_to_indexed_mesh(const trimesh::TriMesh* mesh, Plyvex::IndexedMesh& target) {
    if (!mesh || mesh->vertices.size() < 3 || mesh->faces.empty())
        return false;
    if (const std::string fault = trimesh_fault(*mesh); !fault.empty()) {
        scrivo::KVLog::Instance().error("The host's mesh cannot be used: {}", fault);
        return false;
    }
    Plyvex::IndexedMesh indexed;
    indexed.vertices.reserve(mesh->vertices.size());
    for (const auto& vertex : mesh->vertices)
        indexed.vertices.emplace_back(vertex[0], vertex[1], vertex[2]);
    indexed.indices.reserve(mesh->faces.size());
    for (const auto& face : mesh->faces)
        indexed.indices.emplace_back(face[0], face[1], face[2]);
    target = std::move(indexed);
    return true;
}

bool trimesh_to_triangle_mesh(const trimesh::TriMesh* mesh, Plyvex::TriangleMesh& target) {
    Plyvex::IndexedMesh indexed;
    if (!trimesh_to_indexed_mesh(mesh, indexed))
        return false;
    target = Plyvex::TriangleMesh(std::move(indexed));
    return true;
}

trimesh::TriMesh* indexed_mesh_to_trimesh(const Plyvex::IndexedMesh& mesh) {
    auto* out = new trimesh::TriMesh();
    out->vertices.reserve(mesh.vertices.size());
    for (const auto& vertex : mesh.vertices)
        out->vertices.push_back(trimesh::Vec<3, float>(vertex.x(), vertex.y(), vertex.z()));
    out->faces.reserve(mesh.indices.size());
    for (const auto& face : mesh.indices)
        out->faces.push_back(trimesh::TriMesh::Face(face[0], face[1], face[2]));
    return out;
}

} // namespace stratum

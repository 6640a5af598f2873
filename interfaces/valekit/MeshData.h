#pragma once
// Stand-in for the mesh-kernel library's mesh data: the shared exchange mesh
// the host draws and keeps for a model.

#include <memory>

namespace trimesh {
class TriMesh;
}

namespace valekit {

class MeshData {
public:
    explicit MeshData(std::shared_ptr<trimesh::TriMesh> mesh) : m_mesh(std::move(mesh)) {}
    const std::shared_ptr<trimesh::TriMesh>& mesh() const { return m_mesh; }

private:
    std::shared_ptr<trimesh::TriMesh> m_mesh;
};

} // namespace valekit

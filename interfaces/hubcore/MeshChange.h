#pragma once
// The host's scene change that gives models new meshes, one batch at a time.

#include <trimesh/XForm.h>

#include <QList>
#include <QString>

#include <memory>

namespace trimesh {
class TriMesh;
}
namespace valekit {
class MeshData;
}

namespace halverin_kernel {

class ModelN;

// One model's new mesh (in the model's own coordinates) and name.
struct ModelNPropertyMeshChange {
    ModelN* model = nullptr;
    std::shared_ptr<valekit::MeshData> mesh;
    QString name;
};

// Puts every change's mesh and name on its model (null models and meshes
// are skipped). With `undoable` the whole batch becomes one step on the
// model-space undo stack, whose undo brings the old meshes and names back.
void replaceModelNMeshes(const QList<ModelNPropertyMeshChange>& changes, bool undoable);

// The host's shading of a changed mesh: `result` takes its face normals from
// `reference` seen through `normalMatrix`. The stand-in draws nothing and
// only logs the call.
void changeMeshFaceNormal(trimesh::TriMesh* reference, trimesh::TriMesh* result,
                          const trimesh::XForm<float>& normalMatrix);

} // namespace halverin_kernel

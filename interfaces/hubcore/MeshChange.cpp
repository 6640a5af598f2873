// The host's batch mesh replacement and its undo step.
#include "hubcore/MeshChange.h"

#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/ModelN.h"
#include "valekit/MeshData.h"

#include <QPointer>
#include <QUndoCommand>

#include <utility>
#include <vector>

namespace halverin_kernel {

namespace {

// Replaces the meshes and names of a batch of models, at once or as one undo step.
// replaceModelNMeshes turns the usable changes into swap entries, and swapMeshes exchanges their
// content with the models. After a pass the entries hold what the models had before, so redo and
// undo must alternate strictly; running one of them twice would put the wrong state back.
struct MeshSwap {
    QPointer<ModelN> model;
    std::shared_ptr<trimesh::TriMesh> mesh;
    QString name;
};

// Swapping puts each model's other mesh and name in place and keeps the one
// taken off, so redo and undo are the same step.
void swapMeshes(std::vector<MeshSwap>& swaps) {
    for (MeshSwap& swap : swaps) {
        // The QPointer turns null when the model is destroyed while the step is still held, and
        // the rest of the batch goes on.
        if (!swap.model)
            continue;
        // The old mesh and name have to be read before the setters below overwrite them.
        std::shared_ptr<trimesh::TriMesh> old = swap.model->globalMesh(false);
        QString oldName = swap.model->getSerialName();
        swap.model->setMesh(std::move(swap.mesh));
        swap.model->setSerialName(swap.name);
        swap.mesh = std::move(old);
        swap.name = std::move(oldName);
    }
}

class MeshReplaceUndo : public QUndoCommand {
public:
    // Construction changes no model; the new meshes arrive with the first redo.
    explicit MeshReplaceUndo(std::vector<MeshSwap> swaps) : m_swaps(std::move(swaps)) {}
    void redo() override { swapMeshes(m_swaps); }
    void undo() override { swapMeshes(m_swaps); }

private:
    std::vector<MeshSwap> m_swaps;
};

} // namespace

void replaceModelNMeshes(const QList<ModelNPropertyMeshChange>& changes, bool undoable) {
    logCall(QStringLiteral("replaceModelNMeshes %1 %2").arg(changes.size()).arg(undoable));
    std::vector<MeshSwap> swaps;
    swaps.reserve(std::size_t(changes.size()));
    // Both the wrapper and the mesh inside it are tested, so a swap never starts out with a null
    // mesh that would empty its model.
    for (const ModelNPropertyMeshChange& change : changes)
        if (change.model != nullptr && change.mesh && change.mesh->mesh())
            swaps.push_back({change.model, change.mesh->mesh(), change.name});
    if (undoable)
        getKernel()->modelSpaceUndo()->executeCommand(new MeshReplaceUndo(std::move(swaps)));
    else
        swapMeshes(swaps);
}

void changeMeshFaceNormal(trimesh::TriMesh*, trimesh::TriMesh*, const trimesh::XForm<float>&) {
    logCall(QStringLiteral("changeMeshFaceNormal"));
}

} // namespace halverin_kernel

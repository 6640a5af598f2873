// The host's shared-data replacement and its undo step.
#include "hubcore/ModelProperty.h"

#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

#include <QUndoCommand>

namespace halverin_kernel {

namespace {

// Applies a batch of name and shared-data changes in either direction. Each change carries both
// its old and its new values, so redo and undo differ just by a flag and can be repeated without
// harm. Models are looked up by object id on each pass, not held by pointer, so the step stays
// usable when some of them are gone.
void applyProperties(const QList<ModelNPropertyMeshUndo>& changes, bool toNew) {
    for (const ModelNPropertyMeshUndo& change : changes) {
        ModelN* model = getModelNByObjectId(change.objectID);
        if (model == nullptr)
            continue; // deleted since: its entry is skipped, the others still apply
        model->setSerialName(toNew ? change.newName : change.oldName);
        // The id includes the model type, so this step can also change the type and notify the
        // scene, on undo as well.
        model->setSharedDataID(toNew ? change.newMeshID : change.oldMeshID);
    }
}

class PropertyReplaceUndo : public QUndoCommand {
public:
    explicit PropertyReplaceUndo(QList<ModelNPropertyMeshUndo> changes)
        : m_changes(std::move(changes)) {}
    void redo() override { applyProperties(m_changes, true); }
    void undo() override { applyProperties(m_changes, false); }

private:
    QList<ModelNPropertyMeshUndo> m_changes;
};

} // namespace

// The old values come from the caller and are not read from the models here, so they must be
// captured before the change for undo to restore the right state.
void replaceModelsProperty(const QList<ModelNPropertyMeshUndo>& changes, bool undoable) {
    logCall(QStringLiteral("replaceModelsProperty %1 %2").arg(changes.size()).arg(undoable));
    if (undoable)
        getKernel()->modelSpaceUndo()->executeCommand(new PropertyReplaceUndo(changes));
    else
        applyProperties(changes, true);
}

void setNeedCheckScope(int reason) {
    logCall(QStringLiteral("setNeedCheckScope %1").arg(reason));
}

} // namespace halverin_kernel

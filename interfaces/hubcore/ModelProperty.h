#pragma once
// The host's undoable change of models' shared data (name and the identifier
// of the data they share, whose entries say which mesh, colours and type).

#include <QList>
#include <QString>

#include <array>

namespace halverin_kernel {

// Entry 5 is the model type; the stand-in keeps the other entries as given.
using SharedDataID = std::array<int, 6>;
constexpr int sharedDataTypeEntry = 5;

struct ModelNPropertyMeshUndo {
    qint64 objectID = 0;
    QString oldName;
    QString newName;
    SharedDataID oldMeshID{};
    SharedDataID newMeshID{};
};

// Gives each named model its new name and shared data. With `undoable` the
// whole batch becomes one step on the model-space undo stack.
void replaceModelsProperty(const QList<ModelNPropertyMeshUndo>& changes, bool undoable);

// The host re-checks which models lie outside the printable scope.
void setNeedCheckScope(int reason);

} // namespace halverin_kernel

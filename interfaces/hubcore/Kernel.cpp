// The host's kernel object and its global state.
#include "hubcore/Kernel.h"

#include "hubcore/CallLog.h"

namespace halverin_kernel {

namespace {
std::vector<trimesh::vec> defaultFilamentColors() {
    return {trimesh::vec(1.0f, 1.0f, 1.0f), trimesh::vec(0.0f, 0.0f, 0.0f)};
}

std::vector<trimesh::vec>& filamentColors() {
    static std::vector<trimesh::vec> colors = defaultFilamentColors();
    return colors;
}
} // namespace

void ModelSpaceUndo::executeCommand(QUndoCommand* command) {
    logCall(QStringLiteral("executeCommand"));
    m_stack.push(command);
}

void Kernel::reset() {
    m_undo.undoStack()->clear();
    m_const = GlobalConst();
    filamentColors() = defaultFilamentColors();
}

Kernel* getKernel() {
    static Kernel kernel;
    return &kernel;
}

std::vector<trimesh::vec> currentColors() {
    logCall(QStringLiteral("currentColors"));
    return filamentColors();
}

void setCurrentColors(const std::vector<trimesh::vec>& colors) {
    filamentColors() = colors;
}

void updateWipeTowers() {
    logCall(QStringLiteral("updateWipeTowers"));
}

} // namespace halverin_kernel

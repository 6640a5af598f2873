// A model's layer-height profile change on the undo stack.
#include "strataflex/AdaptiveUndoCommand.h"

#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"
#include "strataflex/AdaptiveLayerMode.h"

namespace {
// Carries a profile change back and forth for one model, with undo and redo sharing a helper that
// looks the model up, switches to the adaptive mode and writes the profile. setData and
// setProfiles have to be called before the command is pushed. The group's own profile is not
// written here.
void applyModelProfile(const QString& serialName, const std::vector<double>& profile) {
    halverin_kernel::ModelN* model = halverin_kernel::findModelBySerialName(serialName);
    if (model == nullptr)
        return;
    getKernelUI()->switchMode(KernelUI::adaptiveLayerMode);
    model->setLayerHeightProfile(profile);
    model->useVariableLayerHeightEffect();
    halverin_kernel::_checkModelInsideVisibleLayers(true);
}
} // namespace

AdaptiveUndoCommand::AdaptiveUndoCommand(QObject* parent) : QObject(parent) {}

AdaptiveUndoCommand::~AdaptiveUndoCommand() = default;

void AdaptiveUndoCommand::setData(AdaptiveLayerMode* mode, halverin_kernel::ModelN* model) {
    if (model == nullptr)
        return;
    m_mode = mode;
    // Keeping the name instead of the pointer lets the lookup fail cleanly once the model is
    // deleted.
    m_serialName = model->getSerialName();
}

void AdaptiveUndoCommand::setProfiles(const std::vector<double>& undoProfile,
                                      const std::vector<double>& redoProfile) {
    m_undoProfile = undoProfile;
    m_redoProfile = redoProfile;
}

AdaptiveLayerMode* AdaptiveUndoCommand::mode() const {
    return m_mode.data();
}

void AdaptiveUndoCommand::undo() {
    applyModelProfile(m_serialName, m_undoProfile);
}

void AdaptiveUndoCommand::redo() {
    // QUndoStack calls redo while pushing. The flag is never cleared, so a redo after an undo does
    // write the profile.
    if (!m_firstRedoDone) {
        m_firstRedoDone = true;
        return;
    }
    applyModelProfile(m_serialName, m_redoProfile);
}

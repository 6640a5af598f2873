// The relief tool's undo steps.
#include "embossa/ReliefUndoCommand.h"

#include "embossa/ReliefOperateMode.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

using halverin_kernel::ModelN;

namespace {
// Example: a stored -2 becomes 0xFFFFFFFFFFFFFFFE. Callers handle a null result, for a model that
// cannot be found.
ModelN* modelOf(int fixedId) {
    // The id is kept in 32 bits; sign extension gives back the host's id.
    return halverin_kernel::getModelNByFixedId(quint64(qint64(fixedId)));
}
} // namespace

// Keeps the model's id and not its pointer, so the step holds no dangling pointer if the model is
// deleted while the step is on the stack. A null relief is stored as -1.
ReliefStep::ReliefStep(ReliefOperateMode* mode, ModelN* relief)
    : m_mode(mode), m_relief(relief ? int(relief->getFixedId()) : -1) {}

ModelN* ReliefStep::reliefModel() const {
    return modelOf(m_relief);
}

ReliefUndoCommand::ReliefUndoCommand(ReliefOperateMode* mode, ModelN* relief,
                                     const ReliefChange& undoRecord, const ReliefChange& redoRecord)
    : ReliefStep(mode, relief), m_undo(undoRecord), m_redo(redoRecord) {}

// Does nothing when the mode or the model is gone; redo has the same guard.
void ReliefUndoCommand::undo() {
    if (ReliefOperateMode* m = mode())
        if (ModelN* model = reliefModel())
            m->applyChange(model, m_undo);
}

void ReliefUndoCommand::redo() {
    if (ReliefOperateMode* m = mode())
        if (ModelN* model = reliefModel())
            m->applyChange(model, m_redo);
}

ReliefMoveUndoCommand::ReliefMoveUndoCommand(ReliefOperateMode* mode, ModelN* relief)
    : ReliefStep(mode, relief) {}

void ReliefMoveUndoCommand::setBefore(bool wasEmbossed, const EmbossPlacement& before) {
    m_wasEmbossed = wasEmbossed;
    m_before = before;
}

void ReliefMoveUndoCommand::undo() {
    ReliefOperateMode* m = mode();
    ModelN* model = reliefModel();
    if (m == nullptr || model == nullptr)
        return;
    // A relief that was not embossed before has no target or face worth restoring, so it is reset
    // instead of placed.
    if (m_wasEmbossed)
        m->applyPlacement(model, modelOf(m_before.target), m_before.face, m_before.cross,
                          m_before.embossType);
    else
        m->resetEmboss(model);
}

// Needs no such choice, because the stored end state is a placement.
void ReliefMoveUndoCommand::redo() {
    if (ReliefOperateMode* m = mode())
        if (ModelN* model = reliefModel())
            m->applyPlacement(model, modelOf(m_after.target), m_after.face, m_after.cross,
                              m_after.embossType);
}

// Both angles are absolute, in half-turns, and not a difference, so running a step twice gives the
// same result as running it once.
ReliefRotateUndoCommand::ReliefRotateUndoCommand(ReliefOperateMode* mode, ModelN* relief,
                                                 float oldAngle, float newAngle)
    : ReliefStep(mode, relief), m_oldAngle(oldAngle), m_newAngle(newAngle) {}

void ReliefRotateUndoCommand::undo() {
    if (ReliefOperateMode* m = mode())
        if (ModelN* model = reliefModel())
            m->applyRotation(model, m_oldAngle);
}

void ReliefRotateUndoCommand::redo() {
    if (ReliefOperateMode* m = mode())
        if (ModelN* model = reliefModel())
            m->applyRotation(model, m_newAngle);
}

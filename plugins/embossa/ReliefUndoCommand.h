#pragma once
// The relief tool's undo steps on the host's model-space stack: a property
// change, a placement and a rotation. Each names its relief by the model's
// fixed id and applies itself through the operate mode that made it; the
// mode is held by a guarded pointer, so a step outliving the tool does
// nothing.

#include "embossa/ReliefChange.h"

#include <QObject>
#include <QPointer>
#include <QUndoCommand>

class ReliefOperateMode;

namespace halverin_kernel {
class ModelN;
}

// What the three steps share: the mode and the relief.
class ReliefStep : public QObject, public QUndoCommand {
    Q_OBJECT
public:
    ReliefStep(ReliefOperateMode* mode, halverin_kernel::ModelN* relief);

protected:
    // The mode, or null when the tool is gone.
    ReliefOperateMode* mode() const { return m_mode.data(); }
    halverin_kernel::ModelN* reliefModel() const;

private:
    QPointer<ReliefOperateMode> m_mode;
    int m_relief = -1;
};

class ReliefUndoCommand : public ReliefStep {
    Q_OBJECT
public:
    ReliefUndoCommand(ReliefOperateMode* mode, halverin_kernel::ModelN* relief,
                      const ReliefChange& undoRecord, const ReliefChange& redoRecord);
    void undo() override;
    void redo() override;

private:
    ReliefChange m_undo;
    ReliefChange m_redo;
};

class ReliefMoveUndoCommand : public ReliefStep {
    Q_OBJECT
public:
    ReliefMoveUndoCommand(ReliefOperateMode* mode, halverin_kernel::ModelN* relief);
    void setBefore(bool wasEmbossed, const EmbossPlacement& before);
    void setAfter(const EmbossPlacement& after) { m_after = after; }
    bool changed() const { return m_before != m_after; }
    void undo() override;
    void redo() override;

private:
    bool m_wasEmbossed = true;
    EmbossPlacement m_before;
    EmbossPlacement m_after;
};

class ReliefRotateUndoCommand : public ReliefStep {
    Q_OBJECT
public:
    ReliefRotateUndoCommand(ReliefOperateMode* mode, halverin_kernel::ModelN* relief,
                            float oldAngle, float newAngle);
    void undo() override;
    void redo() override;

private:
    float m_oldAngle;
    float m_newAngle;
};

#pragma once
// One model's layer-height profile change on the host's undo stack. The
// change is already in place when the command is pushed, so the first redo
// does nothing; the model is found again by its serial name.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <vector>

class AdaptiveLayerMode;

namespace halverin_kernel {
class ModelN;
}

class AdaptiveUndoCommand : public QObject, public QUndoCommand {
    Q_OBJECT
public:
    explicit AdaptiveUndoCommand(QObject* parent = nullptr);
    ~AdaptiveUndoCommand() override;

    // A null model leaves the command as it is.
    void setData(AdaptiveLayerMode* mode, halverin_kernel::ModelN* model);
    void setProfiles(const std::vector<double>& undoProfile,
                     const std::vector<double>& redoProfile);
    void undo() override;
    void redo() override;

    AdaptiveLayerMode* mode() const;
    QString serialName() const { return m_serialName; }

private:
    // The stack outlives the plug-in's mode: a guarded pointer.
    QPointer<AdaptiveLayerMode> m_mode;
    QString m_serialName;
    std::vector<double> m_undoProfile;
    std::vector<double> m_redoProfile;
    bool m_firstRedoDone = false;
};

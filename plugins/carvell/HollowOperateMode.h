#pragma once
// The hollowing tool's scene mode: keeps the panel's fill settings, starts a
// hollowing job for the selection, isolates the selection while it runs and,
// on success, sweeps a clip plane down through it; otherwise the host's move
// mode.

#include "hubcore/MoveOperateMode.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <vector>

namespace halverin_kernel {
class ModelN;
}

class HollowOperateMode : public halverin_kernel::MoveOperateMode {
    Q_OBJECT
public:
    explicit HollowOperateMode(QObject* parent = nullptr);
    ~HollowOperateMode() override;

    // Starts one run with the wall thickness; nothing happens without a selection.
    void hollow(float thickness);

    Q_INVOKABLE void accept() {}
    Q_INVOKABLE void cancel() {}
    Q_INVOKABLE QString getMessageText() { return m_message; }
    Q_INVOKABLE void setFillEnabled(bool fill) { m_fillEnabled = fill; }
    Q_INVOKABLE bool isFillEnabled() { return m_fillEnabled; }
    Q_INVOKABLE float getFillRatio() { return m_fillRatio; }
    // No range check here: the job keeps only 0.05 to 1.0.
    Q_INVOKABLE void setFillRatio(float ratio);

    void onAttach() override;
    void onDettach() override;

    bool attached() const { return m_attached; }
    bool animating() const { return m_clipTimer.isActive(); }
    float topHeight() const { return m_topHeight; }

private slots:
    void jobFinished(bool successed);
    // One step of the clip animation.
    void timerUpdate();

private:
    // Every scene model becomes visible but those hidden when the run began.
    void restoreVisibility();

    // Guarded: a model removed meanwhile is not mistaken for a new one at
    // the same address.
    std::vector<QPointer<halverin_kernel::ModelN>> m_hiddenModels;
    QTimer m_clipTimer;
    float m_clipFactor = 1.0f;
    float m_topHeight = 0.0f;
    float m_fillRatio = 0.5f;
    bool m_fillEnabled = false;
    bool m_attached = false;
    QString m_message;
};

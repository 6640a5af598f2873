#pragma once
// The adaptive layer tool's command: holds the values its QML panel edits,
// enters and leaves the adaptive layer-height mode and passes the panel's
// requests to it.

#include "orbibase/ToolCommand.h"
#include "strataflex/AdaptiveLayerMode.h"

#include <QPointer>

class AdaptiveLayerCommand : public ToolCommand {
    Q_OBJECT
    // Stored as written; the panel emits valChanged itself when it wants to.
    Q_PROPERTY(float speedVal READ speedVal WRITE setSpeedVal NOTIFY valChanged)
    Q_PROPERTY(int radiusVal READ radiusVal WRITE setRadiusVal NOTIFY valChanged)
    Q_PROPERTY(bool keepMin READ keepMin WRITE setKeepMin NOTIFY valChanged)
public:
    explicit AdaptiveLayerCommand(QObject* parent = nullptr);
    ~AdaptiveLayerCommand() override;

    float speedVal() const { return m_speedVal; }
    void setSpeedVal(float value) { m_speedVal = value; }
    int radiusVal() const { return m_radiusVal; }
    void setRadiusVal(int value) { m_radiusVal = value; }
    bool keepMin() const { return m_keepMin; }
    void setKeepMin(bool value) { m_keepMin = value; }

    Q_INVOKABLE bool checkSelect() override;
    Q_INVOKABLE void execute();
    Q_INVOKABLE void adapted();
    Q_INVOKABLE void smooth();
    Q_INVOKABLE void reset();

    AdaptiveLayerMode* operateMode() const { return m_mode.data(); }

signals:
    void valChanged();

private:
    QPointer<AdaptiveLayerMode> m_mode;
    float m_speedVal = 0.5f;
    int m_radiusVal = 5;
    bool m_keepMin = false;
};

#pragma once
// The hollowing tool's command: what its QML panel talks to. Reports the
// smallest box edge of the selection, enters the hollowing mode and passes
// the panel's hollow request and fill settings to it.

#include "carvell/HollowOperateMode.h"
#include "hubcore/SelectorTracer.h"
#include "orbibase/ToolCommand.h"

#include <QPointer>

class HollowCommand : public ToolCommand, public halverin_kernel::ModelNSelectorTracer {
    Q_OBJECT
    Q_PROPERTY(float minLengthInSelectionms READ getMinLengthInSelectionms NOTIFY
                   minLengthInSelectionmsChanged)
public:
    explicit HollowCommand(QObject* parent = nullptr);
    ~HollowCommand() override;

    Q_INVOKABLE bool checkSelect() override;
    // The smallest edge of the selected models' world boxes; -1 without a selection.
    Q_INVOKABLE float getMinLengthInSelectionms();
    // Makes the hollowing mode the scene's operate mode (created once).
    Q_INVOKABLE void execute();
    Q_INVOKABLE void hollow(float thinkness, float fill_ratio, bool enable_fill);
    Q_INVOKABLE float getThickness() { return m_thickness; }
    Q_INVOKABLE bool isFillEnabled();
    Q_INVOKABLE void setFillEnabled(bool enabled);
    Q_INVOKABLE float getFillRatio();
    Q_INVOKABLE void setFillRatio(float ratio);

    void onSelectionsChanged() override;

    HollowOperateMode* operateMode() const { return m_mode.data(); }

signals:
    void minLengthInSelectionmsChanged();

private:
    // The panel may reach the fill settings before `execute`: the mode is
    // made then, without entering it.
    HollowOperateMode* mode();

    float m_thickness = 2.0f;
    QPointer<HollowOperateMode> m_mode;
};

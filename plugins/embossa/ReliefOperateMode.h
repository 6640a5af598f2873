/*
 * Turns panel input and mouse gestures into undo steps, and carries those steps out on the current
 * relief. A text or font setter pushes a step holding two copies of the configuration, and the
 * step calls back into applyChange, which writes the field and rebuilds the model. A drag changes
 * the relief as it goes and leaves one step with the placement before and after; a rotation
 * previews its angle and lets the step set the final one. All these paths share m_relief, which
 * follows the selection between onAttach and onDettach, so the methods called by the steps first
 * use focusRelief to make their model current.
 */
#pragma once
// The relief tool's scene mode: holds the relief being edited, answers the
// tool panel's property reads and writes, records every change as an undo
// step, drags the relief over a model's surface and rotates it with the
// rotation handle.

#include "embossa/EventThrottle.h"
#include "embossa/FontMeshWrapper.h"
#include "embossa/ReliefChange.h"
#include "hubcore/MoveOperateMode.h"
#include "hubcore/SelectorTracer.h"
#include "lumenbox/Rotate3DHelperEntity.h"

#include <QPoint>
#include <QPointer>

#include <memory>

// Only declared here, so the destructor has to stay in the source file, where the type is complete
// and the unique_ptr can delete it.
class ReliefMoveUndoCommand;

namespace orbiscene {
class XEffect;
}

class ReliefOperateMode : public halverin_kernel::MoveOperateMode,
                          public halverin_kernel::ModelNSelectorTracer,
                          public orbiscene::RotateCallback,
                          public halverin_kernel::SpaceTracer {
    Q_OBJECT
public:
    explicit ReliefOperateMode(QObject* parent = nullptr);
    ~ReliefOperateMode() override;

    // Property reads: the current relief's configuration, else the default one.
    const halverin_kernel::FontConfig& fontConfig() const;
    int reliefModelType() const;
    bool distanceEnabled() const;
    bool canEmboss() const { return m_canEmboss; }
    QPoint indicatorPos() const { return m_pos; }
    bool needIndicate() const { return m_needIndicate; }
    bool hoverOnModel() const { return m_hoverOnModel; }
    int reliefType() const { return m_reliefType; }
    int shapeType() const { return m_shapeType; }
    // Null when no relief is current. The mode does not own the wrapper, so test the result on
    // each use.
    halverin_kernel::FontMeshWrapper* currentRelief() const { return m_relief.data(); }

    // Property writes: each records an undo step.
    void setText(const QString& text);
    void setFont(const QString& font);
    void setFontSize(int size);
    void setWordSpace(int space);
    void setLineSpace(int space);
    void setHeight(float height);
    void setDistance(float distance);
    void setBold(bool bold);
    void setItalic(bool italic);
    void setEmbossType(int type);
    void setReliefModelType(int type);
    void setReliefType(int index);
    void setShapeType(int index);

    // Applied by the undo steps.
    void applyChange(halverin_kernel::ModelN* model, const ReliefChange& change);
    void applyPlacement(halverin_kernel::ModelN* model, halverin_kernel::ModelN* target, int face,
                        const QVector3D& cross, int embossType);
    void resetEmboss(halverin_kernel::ModelN* model);
    void applyRotation(halverin_kernel::ModelN* model, float angle);
    void focusRelief(halverin_kernel::ModelN* model);
    void setReliefAngle(float angle);
    void refreshRotateHandle();

    // Tests drive the throttle's clock and the rotation handle.
    EventThrottle& throttle() { return m_throttle; }
    orbiscene::Rotate3DHelperEntity* rotateHandle() const { return m_rotateHandle.get(); }
    QObject* rotateTip() const { return m_rotateTip.data(); }

    void onAttach() override;
    void onDettach() override;
    bool shouldMultipleSelect() override { return false; }
    void onHoverMove(QHoverEvent* event) override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onLeftMouseButtonRelease(QMouseEvent* event) override;
    void onLeftMouseButtonMove(QMouseEvent* event) override;
    void onLeftMouseButtonClick(QMouseEvent* event) override;
    void onSelectionsChanged() override;
    void onStartRotate() override;
    void onRotate(QQuaternion rotation) override;
    void onEndRotate(QQuaternion rotation) override;
    void onModelTypeChanged(halverin_kernel::ModelN* model) override;

signals:
    void typeChanged();
    void shapeChanged();
    void textChanged();
    void fontChanged();
    void fontSizeChanged();
    void wordSpaceChanged();
    void lineSpaceChanged();
    void heightChanged();
    void distanceChanged();
    void embossTypeChanged();
    void reliefModelTypeChanged();
    void boldChanged();
    void italicChanged();
    void posChanged();
    void needIndicateChanged();
    void hoverOnModelChanged();
    void canEmbossChanged();
    void distanceEnabledChanged();
    void fontConfigChanged();

private:
    // Stricter than testing m_relief alone: the wrapper must exist and also call itself valid.
    // Code that goes on to use model() checks this one.
    bool reliefValid() const { return m_relief && m_relief->valid(); }
    // The current relief's configuration, owned by its wrapper; null without one.
    halverin_kernel::FontConfig* currentConfig() const {
        return m_relief ? m_relief->config() : nullptr;
    }
    void clearRelief();
    void adoptRelief(halverin_kernel::ModelN* model);
    halverin_kernel::ModelGroup* adoptSelectedRelief();
    void updateCanEmboss(halverin_kernel::ModelGroup* group);
    // Defined in the source file, so it can be used only there.
    template <class Write>
    void recordChange(ReliefChangeKind kind, Write write);
    void pushChange(const ReliefChange& undoRecord, const ReliefChange& redoRecord);
    EmbossPlacement lastPlacement() const;
    void beginPlacementRecord();
    void finishPlacementRecord();
    void dragStep(const QPoint& point, bool finishing);
    void rotateStep(const QQuaternion& rotation, bool commit);
    void moveRotateTip(const QPoint& point);
    void showRotateTip(bool visible);

    int m_reliefType = 0;
    int m_shapeType = 0;
    // Filled between beginPlacementRecord and finishPlacementRecord, for a drag from press to
    // release; null otherwise.
    std::unique_ptr<ReliefMoveUndoCommand> m_pendingPlacement;
    QPoint m_pos;
    bool m_needIndicate = false;
    bool m_hoverOnModel = false;
    // True only while a relief is dragged over surfaces; moving a whole group through the base
    // class leaves it false.
    bool m_dragging = false;
    bool m_rotating = false;
    // Set by updateCanEmboss when a relief is adopted, not on each mouse event.
    bool m_aloneInGroup = false;
    bool m_canEmboss = false;
    // In half-turns, as are the angles passed to setReliefAngle.
    float m_rotateStartAngle = 0.0f;
    // True while onAttach runs; onSelectionsChanged then returns at once.
    bool m_attaching = false;
    // True while applyChange sends its signals; recordChange then writes directly and pushes no
    // step.
    bool m_applyingChange = false;
    QPointer<QObject> m_rotateTip;
    halverin_kernel::FontConfig m_defaultConfig;
    // Becomes null by itself when the wrapper is destroyed, which is why the methods test it anew
    // after a selection or mode change.
    QPointer<halverin_kernel::FontMeshWrapper> m_relief;
    orbiscene::XEffect* m_wireframeEffect = nullptr;
    orbiscene::XEffect* m_previewEffect = nullptr;
    std::unique_ptr<orbiscene::Rotate3DHelperEntity> m_rotateHandle;
    // Shared by dragging and rotating, each passing its own interval.
    EventThrottle m_throttle;
};

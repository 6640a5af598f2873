#pragma once
// What the support and seam painting modes share: the left button paints one
// mark, the right button the other, over the palette the slicing engine
// chooses; the marks go back to the models' paint when the mode stops, and
// undo or redo re-enters the mode when it is not running.

#include "hubcore/PaintOperateMode.h"

class TwoButtonPaintOperateMode : public PaintOperateMode {
public:
    using PaintGetter = std::vector<std::string> (halverin_kernel::ModelN::*)() const;
    using PaintSetter = void (halverin_kernel::ModelN::*)(const std::vector<std::string>&);

    // Where a mode's paint lives and how it enters the host for undo/redo.
    struct PaintChannel {
        PaintGetter stored;
        PaintSetter store;
        int hostMode;
        // Entering for undo/redo also makes the mode the scene's operate mode.
        bool makeOperateMode;
        // A right-button stroke on a model is not also a right click.
        bool strokeConsumesRightClick;
    };

    void onAttach() override;
    void onDettach() override;
    void restore(int objectId, const QList<PaintData>& data) override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonMove(QMouseEvent* event) override;
    void onRightMouseButtonRelease(QMouseEvent* event) override;

    int leftIndex() const { return m_leftIndex; }
    int rightIndex() const { return m_rightIndex; }

protected:
    TwoButtonPaintOperateMode(const PaintChannel& channel, QObject* parent);

private:
    // Engine 0: grey, green, red (left 1, right 2, unpainted shows 1); engine
    // 1: green, red, grey (left 0, right 1, unpainted shows 3). Both paint
    // green with the left button and red with the right. Any other engine
    // changes nothing.
    void applyEnginePalette();
    // Stores the painted data of every valid model whose data changed, and
    // marks those models changed; untouched models are left alone.
    void writeBackChangedPaint();
    // Selects the group (or else the model) `objectId` and enters the host
    // mode while the mode waits for its models.
    void enterForRestore(int objectId);

    PaintChannel m_channel;
    int m_leftIndex = 0;
    int m_rightIndex = 1;
};

// The two-button painting mode the support and seam tools share.
#include "common/TwoButtonPaintOperateMode.h"

#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

// Lets two mouse buttons paint two marks by running right-button strokes through the base's
// left-button handling with another colour index. When the enter signal fires, the palette and
// both indexes are chosen anew from the host's engine type. Attaching gathers the valid models and
// keeps a copy of their stored paint; detaching stores what changed through the channel's member
// pointers, then resets the models. Undo and redo come in through restore(), which enters the mode
// first if it is not running.
TwoButtonPaintOperateMode::TwoButtonPaintOperateMode(const PaintChannel& channel, QObject* parent)
    : PaintOperateMode(parent), m_channel(channel) {
    m_brushSetting = 1;
    connect(this, &PaintOperateMode::enter, this, [this] { applyEnginePalette(); });
}

void TwoButtonPaintOperateMode::onAttach() {
    initValidModels();
    // Cleared first, so a second attach does not pile its paint on the last one's; entry i belongs
    // to valid model i.
    m_initialPaintData.clear();
    for (halverin_kernel::ModelN* model : validModels())
        m_initialPaintData.append((model->*m_channel.stored)());
    PaintOperateMode::onAttach();
}

void TwoButtonPaintOperateMode::onDettach() {
    if (!isRunning())
        return;
    // Comes before the models are reset, since the write-back walks validModels() and reads the
    // paint by position.
    writeBackChangedPaint();
    PaintOperateMode::onDettach();
    resetValidModels();
}

void TwoButtonPaintOperateMode::restore(int objectId, const QList<PaintData>& data) {
    if (!isRunning())
        enterForRestore(objectId);
    PaintOperateMode::restore(objectId, data);
}

void TwoButtonPaintOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    setColorIndex(m_leftIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
}

void TwoButtonPaintOperateMode::onRightMouseButtonPress(QMouseEvent* event) {
    // A press off the models goes straight to the plain scene handler, past the painting base, and
    // does not raise the stroke flag that onRightMouseButtonMove() tests.
    if (!isHoverModel(event->pos())) {
        orbiscene::SceneOperateMode::onRightMouseButtonPress(event);
        return;
    }
    m_rightButtonStroke = true;
    setColorIndex(m_rightIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
    m_rightPressPass = false;
    if (m_channel.strokeConsumesRightClick)
        m_rightClickPass = false;
}

void TwoButtonPaintOperateMode::onRightMouseButtonMove(QMouseEvent* event) {
    if (!m_rightButtonStroke) {
        PaintOperateMode::onRightMouseButtonMove(event);
        return;
    }
    PaintOperateMode::onLeftMouseButtonMove(event);
    m_rightMovePass = false;
}

void TwoButtonPaintOperateMode::onRightMouseButtonRelease(QMouseEvent* event) {
    m_rightButtonStroke = false;
    PaintOperateMode::onLeftMouseButtonRelease(event);
}

void TwoButtonPaintOperateMode::applyEnginePalette() {
    const trimesh::vec grey(0.87f, 0.87f, 0.87f);
    const trimesh::vec green(0.32f, 0.76f, 0.32f);
    const trimesh::vec red(0.76f, 0.32f, 0.32f);
    std::vector<trimesh::vec> palette;
    int defaultFlag = 0;
    switch (halverin_kernel::getKernel()->globalConst()->getEngineType()) {
    case 0:
        palette = {grey, green, red};
        m_leftIndex = 1;
        m_rightIndex = 2;
        defaultFlag = 1;
        break;
    case 1:
        palette = {green, red, grey};
        m_leftIndex = 0;
        m_rightIndex = 1;
        // The flag is grey's place in the palette counted from one, unlike the two indexes: grey
        // comes first for engine 0, giving 1, and third here, giving 3.
        defaultFlag = 3;
        break;
    default:
        return;
    }
    setColorsList(palette);
    QList<int> flags;
    for (int i = 0; i < groupSize(); ++i)
        flags.append(defaultFlag);
    setDefaultFlag(flags);
}

void TwoButtonPaintOperateMode::writeBackChangedPaint() {
    const QList<halverin_kernel::ModelN*> models = validModels();
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<std::string>> painted;
    for (int i = 0; i < models.size(); ++i) {
        // Read afresh from the model, not from m_initialPaintData, so the comparison is with what
        // the model holds now.
        before.push_back((models[i]->*m_channel.stored)());
        painted.push_back(getPaintData(i));
    }
    for (int i = 0; i < models.size(); ++i)
        if (!paintDataEqual(before[size_t(i)], painted[size_t(i)])) {
            (models[i]->*m_channel.store)(painted[size_t(i)]);
            models[i]->dirty();
        }
}

void TwoButtonPaintOperateMode::enterForRestore(int objectId) {
    if (halverin_kernel::ModelGroup* group = halverin_kernel::getModelGroupByObjectId(objectId))
        halverin_kernel::selectGroup(group, false);
    else
        halverin_kernel::selectModelN(halverin_kernel::getModelNByObjectId(objectId), false, false);
    // Raised before the switch and lowered after the scene's mode is set, so the flag covers the
    // whole entry; only then does restore() hand the data to the base.
    setWaitForLoadModel(true);
    getKernelUI()->switchMode(m_channel.hostMode);
    if (m_channel.makeOperateMode)
        halverin_kernel::setVisOperationMode(this);
    setWaitForLoadModel(false);
}

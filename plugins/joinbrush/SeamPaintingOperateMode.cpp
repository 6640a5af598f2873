// The seam painting mode.
#include "joinbrush/SeamPaintingOperateMode.h"

#include "common/TwoButtonPaint.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

SeamPaintingOperateMode::SeamPaintingOperateMode(QObject* parent) : PaintOperateMode(parent) {
    m_brushSetting = 1;
    connect(this, &PaintOperateMode::enter, this,
            [this] { PluginFrame::applyTwoButtonPaint(*this, m_leftIndex, m_rightIndex); });
}

void SeamPaintingOperateMode::onAttach() {
    m_stateList = {1, 2, 3, 4};
    initValidModels();
    m_initialPaintData.clear();
    for (halverin_kernel::ModelN* model : validModels())
        m_initialPaintData.append(model->getSeam2Facets());
    PaintOperateMode::onAttach();
}

void SeamPaintingOperateMode::onDettach() {
    if (!isRunning())
        return;
    PluginFrame::writeBackChangedPaint(*this, &halverin_kernel::ModelN::getSeam2Facets,
                                       &halverin_kernel::ModelN::setSeam2Facets);
    PaintOperateMode::onDettach();
    resetValidModels();
}

void SeamPaintingOperateMode::restore(int objectId, const QList<PaintData>& data) {
    if (!isRunning())
        PluginFrame::enterForRestore(*this, objectId, KernelUI::seamPaintingMode, true);
    PaintOperateMode::restore(objectId, data);
}

void SeamPaintingOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    setColorIndex(m_leftIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
}

void SeamPaintingOperateMode::onRightMouseButtonPress(QMouseEvent* event) {
    if (!isHoverModel(event->pos())) {
        orbiscene::SceneOperateMode::onRightMouseButtonPress(event);
        return;
    }
    m_rightButtonStroke = true;
    setColorIndex(m_rightIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
    m_rightPressPass = false;
}

void SeamPaintingOperateMode::onRightMouseButtonMove(QMouseEvent* event) {
    if (!m_rightButtonStroke) {
        PaintOperateMode::onRightMouseButtonMove(event);
        return;
    }
    PaintOperateMode::onLeftMouseButtonMove(event);
    m_rightMovePass = false;
}

void SeamPaintingOperateMode::onRightMouseButtonRelease(QMouseEvent* event) {
    m_rightButtonStroke = false;
    PaintOperateMode::onLeftMouseButtonRelease(event);
}

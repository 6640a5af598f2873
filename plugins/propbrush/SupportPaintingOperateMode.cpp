// The support painting mode.
#include "propbrush/SupportPaintingOperateMode.h"

#include "common/TwoButtonPaint.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

SupportPaintingOperateMode::SupportPaintingOperateMode(QObject* parent) : PaintOperateMode(parent) {
    m_stateList = {1, 2, 3, 4};
    m_brushSetting = 1;
    connect(this, &PaintOperateMode::enter, this,
            [this] { PluginFrame::applyTwoButtonPaint(*this, m_leftIndex, m_rightIndex); });
}

void SupportPaintingOperateMode::onAttach() {
    initValidModels();
    m_initialPaintData.clear();
    for (halverin_kernel::ModelN* model : validModels())
        m_initialPaintData.append(model->getSupport2Facets());
    PaintOperateMode::onAttach();
}

void SupportPaintingOperateMode::onDettach() {
    if (!isRunning())
        return;
    PluginFrame::writeBackChangedPaint(*this, &halverin_kernel::ModelN::getSupport2Facets,
                                       &halverin_kernel::ModelN::setSupport2Facets);
    PaintOperateMode::onDettach();
    resetValidModels();
}

void SupportPaintingOperateMode::restore(int objectId, const QList<PaintData>& data) {
    if (!isRunning())
        PluginFrame::enterForRestore(*this, objectId, KernelUI::supportPaintingMode, false);
    PaintOperateMode::restore(objectId, data);
}

void SupportPaintingOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    setColorIndex(m_leftIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
}

void SupportPaintingOperateMode::onRightMouseButtonPress(QMouseEvent* event) {
    if (!isHoverModel(event->pos())) {
        orbiscene::SceneOperateMode::onRightMouseButtonPress(event);
        return;
    }
    m_rightButtonStroke = true;
    setColorIndex(m_rightIndex);
    PaintOperateMode::onLeftMouseButtonPress(event);
    m_rightPressPass = false;
    m_rightClickPass = false;
}

void SupportPaintingOperateMode::onRightMouseButtonMove(QMouseEvent* event) {
    if (!m_rightButtonStroke) {
        PaintOperateMode::onRightMouseButtonMove(event);
        return;
    }
    PaintOperateMode::onLeftMouseButtonMove(event);
    m_rightMovePass = false;
}

void SupportPaintingOperateMode::onRightMouseButtonRelease(QMouseEvent* event) {
    m_rightButtonStroke = false;
    PaintOperateMode::onLeftMouseButtonRelease(event);
}

void SupportPaintingOperateMode::onSelectionsChanged() {
    if (!isRunning())
        return;
    initValidModels();
    if (validModels().isEmpty()) {
        halverin_kernel::setVisOperationMode(nullptr);
        return;
    }
    onDettach();
    setWaitForLoadModel(true);
    onAttach();
    setWaitForLoadModel(false);
}

#pragma once
// Support painting: the left button marks facets that need support, the right
// button facets that must not get any; the marks go back to the models'
// support paint when the mode stops.

#include "hubcore/PaintOperateMode.h"

class SupportPaintingOperateMode : public PaintOperateMode {
    Q_OBJECT
public:
    explicit SupportPaintingOperateMode(QObject* parent = nullptr);

    void onAttach() override;
    void onDettach() override;
    void restore(int objectId, const QList<PaintData>& data) override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonMove(QMouseEvent* event) override;
    void onRightMouseButtonRelease(QMouseEvent* event) override;
    void onSelectionsChanged() override;

    int leftIndex() const { return m_leftIndex; }
    int rightIndex() const { return m_rightIndex; }

private:
    int m_leftIndex = 0;
    int m_rightIndex = 1;
};

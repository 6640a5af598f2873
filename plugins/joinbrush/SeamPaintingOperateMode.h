#pragma once
// Seam painting: the left button marks facets where seams should go, the
// right button facets they must avoid; the marks go back to the models' seam
// paint when the mode stops.

#include "hubcore/PaintOperateMode.h"

class SeamPaintingOperateMode : public PaintOperateMode {
    Q_OBJECT
public:
    explicit SeamPaintingOperateMode(QObject* parent = nullptr);

    void onAttach() override;
    void onDettach() override;
    void restore(int objectId, const QList<PaintData>& data) override;
    void onLeftMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonPress(QMouseEvent* event) override;
    void onRightMouseButtonMove(QMouseEvent* event) override;
    void onRightMouseButtonRelease(QMouseEvent* event) override;

    int leftIndex() const { return m_leftIndex; }
    int rightIndex() const { return m_rightIndex; }

private:
    int m_leftIndex = 0;
    int m_rightIndex = 1;
};

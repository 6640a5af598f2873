#pragma once
// Seam painting: the left button marks facets where seams should go, the
// right button facets they must avoid; the marks go back to the models' seam
// paint when the mode stops.

#include "common/TwoButtonPaintOperateMode.h"

class SeamPaintingOperateMode : public TwoButtonPaintOperateMode {
    Q_OBJECT
public:
    explicit SeamPaintingOperateMode(QObject* parent = nullptr);

    void onAttach() override;
};

#pragma once
// Support painting: the left button marks facets that need support, the right
// button facets that must not get any; the marks go back to the models'
// support paint when the mode stops.

#include "common/TwoButtonPaintOperateMode.h"

class SupportPaintingOperateMode : public TwoButtonPaintOperateMode {
    Q_OBJECT
public:
    explicit SupportPaintingOperateMode(QObject* parent = nullptr);

    void onSelectionsChanged() override;
};

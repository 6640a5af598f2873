// The seam painting mode.
#include "joinbrush/SeamPaintingOperateMode.h"

#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"

// Points the shared two-button painting mode at the models' seam paint and sets its state list on
// attach.
SeamPaintingOperateMode::SeamPaintingOperateMode(QObject* parent)
    : TwoButtonPaintOperateMode({&halverin_kernel::ModelN::getSeam2Facets,
                                 &halverin_kernel::ModelN::setSeam2Facets,
                                 KernelUI::seamPaintingMode, true, false},
                                parent) {}

void SeamPaintingOperateMode::onAttach() {
    // Assigned before the base class attaches, so the list is already there when its code runs.
    m_stateList = {1, 2, 3, 4};
    TwoButtonPaintOperateMode::onAttach();
}

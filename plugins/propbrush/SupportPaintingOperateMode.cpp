// The support painting mode.
#include "propbrush/SupportPaintingOperateMode.h"

#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

SupportPaintingOperateMode::SupportPaintingOperateMode(QObject* parent)
    : TwoButtonPaintOperateMode({&halverin_kernel::ModelN::getSupport2Facets,
                                 &halverin_kernel::ModelN::setSupport2Facets,
                                 KernelUI::supportPaintingMode, false, true},
                                parent) {
    m_stateList = {1, 2, 3, 4};
}

// A changed selection restarts the mode on the new models, keeping the paint
// of the old ones; with nothing left to paint the mode ends.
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

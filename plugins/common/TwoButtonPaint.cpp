// The shared steps of the two-button painting modes.
#include "common/TwoButtonPaint.h"

#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

namespace PluginFrame {

// Both indexes belong to the caller and are written only for engines 0 and 1. They count from zero
// into the palette set beside them, so index 1 is green for engine 0 and red for engine 1.
void applyTwoButtonPaint(PaintOperateMode& mode, int& leftIndex, int& rightIndex) {
    const trimesh::vec grey(0.87f, 0.87f, 0.87f);
    const trimesh::vec green(0.32f, 0.76f, 0.32f);
    const trimesh::vec red(0.76f, 0.32f, 0.32f);
    std::vector<trimesh::vec> palette;
    int defaultFlag = 0;
    switch (halverin_kernel::getKernel()->globalConst()->getEngineType()) {
    case 0:
        palette = {grey, green, red};
        leftIndex = 1;
        rightIndex = 2;
        defaultFlag = 1;
        break;
    case 1:
        palette = {green, red, grey};
        leftIndex = 0;
        rightIndex = 1;
        defaultFlag = 3;
        break;
    default:
        return;
    }
    mode.setColorsList(palette);
    QList<int> flags;
    // Each group gets the same flag: with engine 1 and three groups the list is 3, 3, 3.
    for (int i = 0; i < mode.groupSize(); ++i)
        flags.append(defaultFlag);
    mode.setDefaultFlag(flags);
}

void writeBackChangedPaint(PaintOperateMode& mode, PaintGetter stored, PaintSetter store) {
    const QList<halverin_kernel::ModelN*> models = mode.validModels();
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<std::string>> painted;
    // Position i stands for the same model in the list and in getPaintData(), so the list is taken
    // once. All paint is read before any is stored.
    for (int i = 0; i < models.size(); ++i) {
        before.push_back((models[i]->*stored)());
        painted.push_back(mode.getPaintData(i));
    }
    for (int i = 0; i < models.size(); ++i)
        if (!mode.paintDataEqual(before[size_t(i)], painted[size_t(i)])) {
            (models[i]->*store)(painted[size_t(i)]);
            models[i]->dirty();
        }
}

void enterForRestore(PaintOperateMode& mode, int objectId, int hostMode, bool makeOperateMode) {
    // The id is tried as a group first; a model is looked up only when no group has it.
    if (halverin_kernel::ModelGroup* group = halverin_kernel::getModelGroupByObjectId(objectId))
        halverin_kernel::selectGroup(group, false);
    else
        halverin_kernel::selectModelN(halverin_kernel::getModelNByObjectId(objectId), false, false);
    // The waiting flag is up during switchMode() and the optional operate-mode call, and goes down
    // only after both.
    mode.setWaitForLoadModel(true);
    getKernelUI()->switchMode(hostMode);
    if (makeOperateMode)
        halverin_kernel::setVisOperationMode(&mode);
    mode.setWaitForLoadModel(false);
}

} // namespace PluginFrame

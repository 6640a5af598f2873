// The colour painting mode.
#include "tintbrush/ColorOperateMode.h"

#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"

using halverin_kernel::ModelN;

ColorOperateMode::ColorOperateMode(QObject* parent) : PaintOperateMode(parent) {
    connect(this, &PaintOperateMode::enter, this, [this] {
        // The empty list is only a placeholder: the handler fetches the current palette itself.
        // With fewer than two colours it also sets the command index to -1, so entering the mode
        // can end in that reset.
        handleColorsListChanged({});
        onColorsListChanged();
    });
}

void ColorOperateMode::onAttach() {
    m_initialPaintData.clear();
    m_validModels.clear();
    m_stateList = {2};
    initValidModels();
    // The snapshot follows the order of validModels(), so the list has to be initialised first;
    // entry i belongs to valid model i.
    for (ModelN* model : validModels())
        m_initialPaintData.append(model->getColors2Facets());
    const QList<int> flags = defaultColorFlags();
    PaintOperateMode::onAttach();
    setDefaultFlag(flags);
    for (ModelN* model : validModels()) {
        connect(model, &ModelN::defaultColorIndexChanged, this,
                &ColorOperateMode::onDefaultColorIndexChanged);
        connect(model, &ModelN::prepareCheckMaterial, this, &ColorOperateMode::onApplyColor);
    }
}

void ColorOperateMode::onDettach() {
    // Order matters while the mode runs: the models are disconnected, the painted data is written
    // to them once more, and then the base detaches. The list of valid models is reset last
    // because both the loop and onApplyColor walk it.
    if (isRunning()) {
        for (ModelN* model : validModels()) {
            disconnect(model, &ModelN::defaultColorIndexChanged, this,
                       &ColorOperateMode::onDefaultColorIndexChanged);
            disconnect(model, &ModelN::prepareCheckMaterial, this, &ColorOperateMode::onApplyColor);
        }
        onApplyColor();
        PaintOperateMode::onDettach();
    }
    resetValidModels();
    halverin_kernel::updateWipeTowers();
}

void ColorOperateMode::restore(int objectId, const QList<PaintData>& data) {
    if (isRunning()) {
        PaintOperateMode::restore(objectId, data);
        return;
    }
    // Outside the mode the data goes straight to the models.
    if (halverin_kernel::ModelGroup* group = halverin_kernel::getModelGroupByObjectId(objectId)) {
        halverin_kernel::selectGroup(group, false);
        const QList<ModelN*> models = group->models();
        // The shorter list sets the bound. A model of another type is skipped but still uses up
        // its index: with types 0, 1, 0 the third model takes data[2], not data[1].
        for (int i = 0; i < models.size() && i < data.size(); ++i)
            if (models[i]->modelNType() == 0)
                models[i]->setColors2Facets(data[i]);
    } else if (ModelN* model = halverin_kernel::getModelNByObjectId(objectId);
               model && !data.isEmpty()) {
        // A single model takes the first entry; further ones are ignored.
        model->setColors2Facets(data.front());
    }
}

void ColorOperateMode::onKeyPress(QKeyEvent* event) {
    if (event->key() < Qt::Key_1 || event->key() > Qt::Key_9)
        return;
    // Key 1 picks colour index 0 and key 9 index 8; other keys have returned above.
    setColorIndex(event->key() - Qt::Key_1);
    m_keyPass = false;
}

void ColorOperateMode::handleColorsListChanged(const std::vector<trimesh::vec>&) {
    const std::vector<trimesh::vec> colors = halverin_kernel::currentColors();
    PaintOperateMode::handleColorsListChanged(colors);
    if (colors.size() < 2)
        getKernelUI()->setCommandIndex(-1);
}

void ColorOperateMode::onApplyColor() {
    const QList<ModelN*> models = validModels();
    for (int i = 0; i < models.size(); ++i) {
        const PaintData painted = getPaintData(i);
        // Models whose paint is unchanged are passed over, so they are neither updated nor marked
        // dirty.
        if (!paintDataEqual(models[i]->getColors2Facets(), painted)) {
            models[i]->updateRenderByMeshSpreadData(painted, true);
            models[i]->dirty();
        }
    }
}

void ColorOperateMode::onDefaultColorIndexChanged() {
    setDefaultFlag(defaultColorFlags());
    refreshRender();
}

QList<int> ColorOperateMode::defaultColorFlags() const {
    QList<int> flags;
    // Flags are one above the colour index: default colours 0 and 2 give flags 1 and 3, in the
    // order of validModels().
    for (ModelN* model : validModels())
        flags.append(model->defaultColorIndex() + 1);
    return flags;
}

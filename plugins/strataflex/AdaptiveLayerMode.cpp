// The adaptive layer-height mode.
#include "strataflex/AdaptiveLayerMode.h"

#include "hubcore/Kernel.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/Scene.h"
#include "orbiscene/Pickable.h"
#include "strataflex/AdaptiveUndoCommand.h"
#include "strataflex/LayersTexture.h"

#include <scrivo/KVLog.h>

using halverin_kernel::ModelGroup;
using halverin_kernel::ModelN;

// Keeps one model group and its meshes in step with the selection, and turns requests into new
// layer-height profiles for that group. Attaching and selection changes both go through refresh,
// which fills m_meshes; adapted, smooth and reset give up while that list is empty. Each of them
// passes its profile to apply, which shows it on the group and pushes the undo commands. Detaching
// drops the group and meshes but leaves the group's profile in place.
AdaptiveLayerMode::AdaptiveLayerMode(QObject* parent) : halverin_kernel::MoveOperateMode(parent) {}

AdaptiveLayerMode::~AdaptiveLayerMode() = default;

// A single selected group wins; otherwise the selected parts must belong to one group. Two parts
// of the same group give that group, parts of two groups give null.
ModelGroup* AdaptiveLayerMode::currentGroup() {
    const QList<ModelGroup*> groups = halverin_kernel::selectedGroups();
    if (groups.size() == 1)
        return groups.front();
    const QList<ModelGroup*> holding =
        halverin_kernel::findRelativeGroups(halverin_kernel::selectedParts());
    return holding.size() == 1 ? holding.front() : nullptr;
}

void AdaptiveLayerMode::useDefaultEffect() {
    if (m_group)
        for (ModelN* model : m_group->normalModels())
            model->useDefaultModelEffect();
}

void AdaptiveLayerMode::refresh() {
    ModelGroup* group = currentGroup();
    // Reselecting the tracked group costs nothing. A null m_group does not count as a match, so
    // meshes left from a destroyed group are still cleared below.
    if (m_group && m_group == group)
        return;
    // Must come before m_group changes, since it resets the models of the group being left.
    useDefaultEffect();
    m_group = group;
    m_meshes.clear();
    if (!m_group)
        return;
    // Collected before show runs, because show generates its layers from these meshes.
    for (ModelN* model : m_group->normalModels())
        m_meshes.push_back(model->globalMesh(true));
    show(m_group, m_group->layerHeightProfile());
}

// Changes the display and the group's stored profile without touching the undo stack, so refresh
// can use it for a profile that is not new.
void AdaptiveLayerMode::show(ModelGroup* group, const std::vector<double>& profile) {
    if (group == nullptr)
        return;
    const std::vector<double> layers = halverin_kernel::generateObjectLayers(profile, m_meshes);
    const QImage texture = makeLayersTexture(layers, halverin_kernel::currentMinLayerHeight(),
                                             halverin_kernel::currentMaxLayerHeight(),
                                             halverin_kernel::currentProcessLayerHeight());
    group->setLayerHeightProfile(profile);
    group->setLayersTexture(texture);
    for (ModelN* model : group->normalModels())
        model->useVariableLayerHeightEffect();
}

void AdaptiveLayerMode::apply(ModelGroup* group, const std::vector<double>& profile) {
    if (group == nullptr)
        return;
    show(group, profile);
    for (ModelN* model : group->normalModels()) {
        // Taken from the model itself, not from the group, whose profile show has just replaced;
        // models of one group can therefore undo to different profiles.
        const std::vector<double> former = model->layerHeightProfile();
        auto* command = new AdaptiveUndoCommand();
        command->setData(this, model);
        command->setProfiles(former, profile);
        halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(command);
    }
    halverin_kernel::_checkModelInsideVisibleLayers(true);
}

void AdaptiveLayerMode::adapted(float quality) {
    if (m_meshes.empty()) {
        scrivo::KVLog::Instance().debug("error: group mesh empty!");
        return;
    }
    apply(currentGroup(), halverin_kernel::getLayerHeightProfileAdaptive(m_meshes, quality));
}

void AdaptiveLayerMode::smooth(unsigned int radius, bool keepMin) {
    scrivo::KVLog::Instance().debug(" smooth radiusVal = {}   keepMin = {}", radius, keepMin);
    if (m_meshes.empty()) {
        scrivo::KVLog::Instance().debug("error: group mesh empty!");
        return;
    }
    // Without a current group there is no profile to smooth.
    ModelGroup* group = currentGroup();
    if (group == nullptr)
        return;
    apply(group, halverin_kernel::smoothHeightProfile(group->layerHeightProfile(), m_meshes, radius,
                                                      keepMin));
}

void AdaptiveLayerMode::reset() {
    scrivo::KVLog::Instance().debug("AdaptiveLayerMode::reset()");
    if (m_meshes.empty()) {
        scrivo::KVLog::Instance().debug("error: group mesh empty!");
        return;
    }
    // The empty profile goes the same way as a computed one, so a reset can be undone too.
    apply(currentGroup(), {});
}

void AdaptiveLayerMode::onAttach() {
    refresh();
    m_attached = true;
    halverin_kernel::prependLeftMouseEventHandler(this);
    halverin_kernel::addModelNSelectorTracer(this);
}

void AdaptiveLayerMode::onDettach() {
    m_attached = false;
    halverin_kernel::removeModelNSelectorTracer(this);
    halverin_kernel::removeLeftMouseEventHandler(this);
    // Needs m_group, so it runs before the pointer is cleared.
    useDefaultEffect();
    m_group = nullptr;
    m_meshes.clear();
}

void AdaptiveLayerMode::onLeftMouseButtonPress(QMouseEvent* event) {
    // The group under the cursor is selected before the base class sees the press, so the move
    // starts with that group. A group already in the selection is left alone, which keeps a
    // selection of several groups intact.
    if (ModelN* model = halverin_kernel::checkPickModel(event->pos()))
        if (ModelGroup* group = model->getModelGroup();
            group != nullptr && !halverin_kernel::selectedGroups().contains(group))
            halverin_kernel::selectGroup(group, false);
    halverin_kernel::MoveOperateMode::onLeftMouseButtonPress(event);
    // Set after the base class call, so nothing done there can overwrite it.
    m_leftPressPass = false;
}

void AdaptiveLayerMode::onLeftMouseButtonMove(QMouseEvent* event) {
    halverin_kernel::MoveOperateMode::onLeftMouseButtonMove(event);
    m_leftMovePass = false;
}

void AdaptiveLayerMode::onLeftMouseButtonRelease(QMouseEvent* event) {
    halverin_kernel::MoveOperateMode::onLeftMouseButtonRelease(event);
    m_leftMovePass = false;
}

void AdaptiveLayerMode::onLeftMouseButtonClick(QMouseEvent* event) {
    int faceId = -1;
    const orbiscene::Pickable* pickable = halverin_kernel::checkPickable(event->pos(), &faceId);
    // className gives the name of the object's most derived meta-object, namespace included, so a
    // subclass with a differently named meta-object would not match. With nothing under the cursor
    // the flag becomes false.
    m_leftClickPass =
        pickable != nullptr && QString::fromLatin1(pickable->metaObject()->className())
                                   .contains("orbiscene::IndicatorPickable");
}

void AdaptiveLayerMode::onSelectionsChanged() {
    scrivo::KVLog::Instance().debug("AdaptiveLayerMode::onSelectionsChanged()");
    refresh();
}

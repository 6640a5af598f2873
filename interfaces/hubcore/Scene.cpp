// The host's in-memory scene.
#include "hubcore/Scene.h"

#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/LayerHeight.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/SelectorTracer.h"
#include "orbiscene/Pickable.h"
#include "orbiscene/SceneOperateMode.h"

#include <QPointer>

namespace halverin_kernel {

namespace {

// One row of the pick table. A row can hold a model and a pickable at once, since each is set by
// its own call. Both are weak pointers, so a row whose model was deleted reads as a miss instead
// of dangling.
struct Hit {
    QPointer<ModelN> model;
    int faceId = -1;
    QPointer<orbiscene::Pickable> pickable;
    QVector3D position;
};

// Groups, selections and the mode are weak pointers and turn null when the object dies. Tracers,
// handlers and pickables are raw pointers, so whoever registers one must remove it before
// destroying it.
struct SceneState {
    QList<QPointer<ModelGroup>> groups;
    QList<QPointer<ModelGroup>> selectedGroups;
    QList<QPointer<ModelN>> selectedParts;
    QList<ModelNSelectorTracer*> selectorTracers;
    QList<SpaceTracer*> spaceTracers;
    QList<orbiscene::LeftMouseEventHandler*> leftHandlers;
    QList<orbiscene::HoverEventHandler*> hoverHandlers;
    QList<orbiscene::Pickable*> pickables;
    QList<QPair<QPoint, Hit>> hits;
    QPointer<orbiscene::SceneOperateMode> mode;
};

SceneState& scene() {
    static SceneState state;
    return state;
}

// Skips entries whose object was deleted and keeps the order of the rest. The stored list is not
// pruned, so it may hold null entries between calls.
template <class T>
QList<T*> alive(const QList<QPointer<T>>& list) {
    QList<T*> found;
    for (const QPointer<T>& item : list)
        if (item)
            found.append(item.data());
    return found;
}

void selectionChanged() {
    // The loop runs over a copy because a callback may add or remove tracers. The contains check
    // covers removal: if A's callback removes B, B is skipped although the copy still lists it. A
    // tracer added meanwhile waits for the next change.
    const QList<ModelNSelectorTracer*> tracers = scene().selectorTracers;
    for (ModelNSelectorTracer* tracer : tracers)
        if (scene().selectorTracers.contains(tracer))
            tracer->onSelectionsChanged();
}

// Matches the exact point, with no tolerance around it. The result points into the table, so use
// it before hits are added or cleared.
const Hit* hitAt(const QPoint& point) {
    for (const auto& entry : scene().hits)
        if (entry.first == point)
            return &entry.second;
    return nullptr;
}

} // namespace

ModelGroup* addModelGroup(qint64 objectId) {
    // The group gets no parent and the scene's list holds it weakly, so it lives until
    // removeModelGroup or resetHost deletes it.
    auto* group = new ModelGroup(objectId);
    scene().groups.append(group);
    return group;
}

ModelN* addModelN(ModelGroup* group, qint64 objectId, const QString& serialName,
                  std::shared_ptr<trimesh::TriMesh> mesh) {
    // The scene keeps no model list of its own; modelns() and the lookups reach a model through
    // its group's models().
    return new ModelN(objectId, serialName, std::move(mesh), group);
}

void removeModelGroup(ModelGroup* group) {
    // Selection entries for the group need no removal here: they turn null on delete and alive()
    // leaves them out. This function itself sends no selection callback.
    scene().groups.removeAll(group);
    delete group;
}

QList<ModelGroup*> modelGroups() {
    return alive(scene().groups);
}

QList<ModelN*> modelns() {
    QList<ModelN*> models;
    for (ModelGroup* group : modelGroups())
        models.append(group->models());
    return models;
}

ModelGroup* getModelGroupByObjectId(qint64 objectId) {
    logCall(QStringLiteral("getModelGroupByObjectId %1").arg(objectId));
    for (ModelGroup* group : modelGroups())
        if (group->getObjectId() == objectId)
            return group;
    return nullptr;
}

ModelN* getModelNByObjectId(qint64 objectId) {
    logCall(QStringLiteral("getModelNByObjectId %1").arg(objectId));
    for (ModelGroup* group : modelGroups())
        for (ModelN* model : group->models())
            if (model->getObjectId() == objectId)
                return model;
    return nullptr;
}

ModelN* getModelNByFixedId(quint64 fixedId) {
    // The id is logged as signed but compared as unsigned, so the largest quint64 appears as -1 in
    // the log and still matches its model.
    logCall(QStringLiteral("getModelNByFixedId %1").arg(qint64(fixedId)));
    for (ModelGroup* group : modelGroups())
        for (ModelN* model : group->models())
            if (model->getFixedId() == fixedId)
                return model;
    return nullptr;
}

ModelN* findModelBySerialName(const QString& serialName) {
    logCall(QStringLiteral("findModelBySerialName %1").arg(serialName));
    for (ModelGroup* group : modelGroups())
        for (ModelN* model : group->models())
            if (model->getSerialName() == serialName)
                return model;
    return nullptr;
}

void selectGroup(ModelGroup* group, bool append) {
    // A null group is logged as -1. Without append it empties the selection; with append it
    // changes nothing, yet the tracers are still told.
    logCall(QStringLiteral("selectGroup %1 %2").arg(group ? group->getObjectId() : -1).arg(append));
    // Groups and parts form one selection, so replacing it must empty both lists; otherwise parts
    // chosen earlier would remain in selectionms().
    if (!append) {
        scene().selectedGroups.clear();
        scene().selectedParts.clear();
    }
    if (group != nullptr && !scene().selectedGroups.contains(group))
        scene().selectedGroups.append(group);
    selectionChanged();
}

void selectModelN(ModelN* model, bool append, bool sendSignal) {
    logCall(QStringLiteral("selectModelN %1 %2 %3")
                .arg(model ? model->getSerialName() : QStringLiteral("null"))
                .arg(append)
                .arg(sendSignal));
    if (!append) {
        scene().selectedGroups.clear();
        scene().selectedParts.clear();
    }
    // The duplicate check covers parts only. A model whose group is already selected is still
    // added here, and selectionms() removes the overlap.
    if (model != nullptr && !scene().selectedParts.contains(model))
        scene().selectedParts.append(model);
    selectionChanged();
}

void clearSelection() {
    scene().selectedGroups.clear();
    scene().selectedParts.clear();
    selectionChanged();
}

QList<ModelGroup*> selectedGroups() {
    return alive(scene().selectedGroups);
}

QList<ModelN*> selectedParts() {
    return alive(scene().selectedParts);
}

QList<ModelN*> selectionms() {
    QList<ModelN*> models;
    for (ModelGroup* group : selectedGroups())
        models.append(group->models());
    // A part may belong to a selected group, so it is added only if not yet present: a group of A
    // and B with parts B and C gives A, B, C.
    for (ModelN* part : selectedParts())
        if (!models.contains(part))
            models.append(part);
    return models;
}

QList<ModelGroup*> findRelativeGroups(const QList<ModelN*>& models) {
    QList<ModelGroup*> groups;
    // Entries of models must not be null; a model without a group is passed over.
    for (ModelN* model : models)
        if (ModelGroup* group = model->getModelGroup(); group != nullptr && !groups.contains(group))
            groups.append(group);
    return groups;
}

void addModelNSelectorTracer(ModelNSelectorTracer* tracer) {
    logCall(QStringLiteral("addModelNSelectorTracer"));
    // Registering twice keeps one entry, so a tracer hears each change once and one removal is
    // enough.
    if (!scene().selectorTracers.contains(tracer))
        scene().selectorTracers.append(tracer);
}

void removeModelNSelectorTracer(ModelNSelectorTracer* tracer) {
    logCall(QStringLiteral("removeModelNSelectorTracer"));
    scene().selectorTracers.removeAll(tracer);
}

void traceSpace(SpaceTracer* tracer) {
    logCall(QStringLiteral("traceSpace"));
    if (!scene().spaceTracers.contains(tracer))
        scene().spaceTracers.append(tracer);
}

void unTraceSpace(SpaceTracer* tracer) {
    logCall(QStringLiteral("unTraceSpace"));
    scene().spaceTracers.removeAll(tracer);
}

void notifyModelTypeChanged(ModelN* model) {
    // Copy and recheck as in selectionChanged, so a callback may unregister tracers during the
    // round.
    const QList<SpaceTracer*> tracers = scene().spaceTracers;
    for (SpaceTracer* tracer : tracers)
        if (scene().spaceTracers.contains(tracer))
            tracer->onModelTypeChanged(model);
}

void setPickHit(const QPoint& point, ModelN* model, int faceId, const QVector3D& position) {
    for (auto& entry : scene().hits)
        if (entry.first == point) {
            // Only the model's fields are replaced; a pickable set earlier for this point stays,
            // so both kinds of pick can answer there.
            entry.second.model = model;
            entry.second.faceId = faceId;
            entry.second.position = position;
            return;
        }
    scene().hits.append({point, Hit{model, faceId, nullptr, position}});
}

void setPickableHit(const QPoint& point, orbiscene::Pickable* pickable) {
    for (auto& entry : scene().hits)
        if (entry.first == point) {
            entry.second.pickable = pickable;
            return;
        }
    // The new row has no model and face -1, so checkPickModel still reports a miss here until
    // setPickHit fills it in.
    scene().hits.append({point, Hit{nullptr, -1, pickable, QVector3D()}});
}

void clearPickHits() {
    scene().hits.clear();
}

ModelN* checkPickModel(const QPoint& point, int* faceId) {
    logCall(QStringLiteral("checkPickModel %1,%2").arg(point.x()).arg(point.y()));
    const Hit* hit = hitAt(point);
    // A caller's faceId is written on a miss too, as -1, and likewise when the row's model has
    // been deleted, so no old face number survives.
    if (faceId != nullptr)
        *faceId = hit && hit->model ? hit->faceId : -1;
    return hit ? hit->model.data() : nullptr;
}

ModelN* checkPickModel(const QPoint& point, QVector3D& position, QVector3D&, int* faceId) {
    ModelN* model = checkPickModel(point, faceId);
    // A non-null model proves that the point has a row, so the second hitAt cannot return null. On
    // a miss, position keeps the caller's value.
    if (model != nullptr)
        position = hitAt(point)->position;
    return model;
}

orbiscene::Pickable* checkPickable(const QPoint& point, int* faceId) {
    logCall(QStringLiteral("checkPickable %1,%2").arg(point.x()).arg(point.y()));
    const Hit* hit = hitAt(point);
    if (hit == nullptr)
        return nullptr;
    // Unlike checkPickModel, this leaves faceId untouched when no model lies at the point, so the
    // caller must initialise it. The face belongs to the model, and can be set even when the
    // returned pickable is null.
    if (faceId != nullptr && hit->model)
        *faceId = hit->faceId;
    return hit->pickable.data();
}

void setVisOperationMode(orbiscene::SceneOperateMode* mode) {
    logCall(
        QStringLiteral("setVisOperationMode %1")
            .arg(mode ? QLatin1String(mode->metaObject()->className()) : QLatin1String("null")));
    // Setting the current mode again does nothing, so it is neither detached nor attached a second
    // time.
    if (scene().mode == mode)
        return;
    // The old mode is still the scene's while it detaches: it writes back then.
    if (orbiscene::SceneOperateMode* old = scene().mode)
        old->onDettach();
    // Stored before onAttach, so visOperationMode() already returns the new mode while it
    // attaches.
    scene().mode = mode;
    if (mode != nullptr)
        mode->onAttach();
}

orbiscene::SceneOperateMode* visOperationMode() {
    return scene().mode.data();
}

void prependLeftMouseEventHandler(orbiscene::LeftMouseEventHandler* handler) {
    logCall(QStringLiteral("prependLeftMouseEventHandler"));
    // Removing first makes a repeated call move the handler to the front: with A, B in the list,
    // prepending B gives B, A.
    scene().leftHandlers.removeAll(handler);
    scene().leftHandlers.prepend(handler);
}

void removeLeftMouseEventHandler(orbiscene::LeftMouseEventHandler* handler) {
    logCall(QStringLiteral("removeLeftMouseEventHandler"));
    scene().leftHandlers.removeAll(handler);
}

QList<orbiscene::LeftMouseEventHandler*> leftMouseEventHandlers() {
    return scene().leftHandlers;
}

void addHoverEventHandler(orbiscene::HoverEventHandler* handler) {
    logCall(QStringLiteral("addHoverEventHandler"));
    // A handler added again keeps its place, unlike the left-button list, where it moves to the
    // front.
    if (!scene().hoverHandlers.contains(handler))
        scene().hoverHandlers.append(handler);
}

void removeHoverEventHandler(orbiscene::HoverEventHandler* handler) {
    logCall(QStringLiteral("removeHoverEventHandler"));
    scene().hoverHandlers.removeAll(handler);
}

QList<orbiscene::HoverEventHandler*> hoverEventHandlers() {
    return scene().hoverHandlers;
}

void tracePickable(orbiscene::Pickable* pickable) {
    logCall(QStringLiteral("tracePickable"));
    if (!scene().pickables.contains(pickable))
        scene().pickables.append(pickable);
}

void unTracePickable(orbiscene::Pickable* pickable) {
    logCall(QStringLiteral("unTracePickable"));
    scene().pickables.removeAll(pickable);
}

QList<orbiscene::Pickable*> tracedPickables() {
    return scene().pickables;
}

void _checkModelInsideVisibleLayers(bool sendChanged) {
    logCall(QStringLiteral("_checkModelInsideVisibleLayers %1").arg(sendChanged));
}

void resetHost() {
    // Comes first so that the mode detaches while the models and tracer lists still exist; a mode
    // may write paint back or unregister itself then.
    setVisOperationMode(nullptr);
    // modelGroups() returns its own list, so deleting groups does not disturb the loop.
    for (ModelGroup* group : modelGroups())
        delete group;
    SceneState& state = scene();
    state.groups.clear();
    state.selectedGroups.clear();
    state.selectedParts.clear();
    state.selectorTracers.clear();
    state.spaceTracers.clear();
    state.leftHandlers.clear();
    state.hoverHandlers.clear();
    state.pickables.clear();
    state.hits.clear();
    getKernel()->reset();
    resetLayerHeights();
    getKernelUI()->reset();
    // Comes last, because the steps above log calls too, beginning with setVisOperationMode; the
    // log must end up empty.
    clearCallLog();
}

} // namespace halverin_kernel

// The host's painting operate mode: one facet per brush hit.
#include "hubcore/PaintOperateMode.h"

#include "hubcore/CallLog.h"
#include "hubcore/Kernel.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/PaintUndoCommand.h"
#include "hubcore/Scene.h"

using halverin_kernel::logCall;
using halverin_kernel::ModelN;

// Paints facets of the selected models and turns each stroke into one undo step. initValidModels
// must run before onAttach, which creates one paint entry per valid model; from then on
// m_paintData and m_validModels are matched by index. A press takes a snapshot of the model's
// group, moves paint, and the release compares and passes both snapshots to the undo command.
// restore writes such a snapshot back.
PaintOperateMode::PaintOperateMode(QObject* parent) : orbiscene::SceneOperateMode(parent) {}

PaintOperateMode::~PaintOperateMode() = default;

bool PaintOperateMode::isRunning() const {
    // Asked of the scene each time rather than kept in a flag, so it cannot disagree with the
    // scene's actual mode.
    return halverin_kernel::visOperationMode() == this;
}

void PaintOperateMode::onAttach() {
    logCall(QStringLiteral("PaintOperateMode::onAttach"));
    // Starts from empty paint for each valid model, then overlays the initial data as far as it
    // reaches: with 3 models and 2 initial entries, the third stays empty.
    m_paintData.assign(size_t(m_validModels.size()), PaintData());
    for (int i = 0; i < m_validModels.size() && i < m_initialPaintData.size(); ++i)
        m_paintData[size_t(i)] = m_initialPaintData[i];
    m_stroking = false;
    // The paint entries are ready before the tracer is registered and enter is emitted, so
    // listeners can already read them. onDettach undoes the registration.
    halverin_kernel::addModelNSelectorTracer(this);
    emit enter();
}

void PaintOperateMode::onDettach() {
    logCall(QStringLiteral("PaintOperateMode::onDettach"));
    halverin_kernel::removeModelNSelectorTracer(this);
    // With no entries left, paintAt rejects hits and getPaintData returns empty paint until the
    // next attach.
    m_paintData.clear();
    m_stroking = false;
}

void PaintOperateMode::restore(int objectId, const QList<PaintData>& data) {
    logCall(QStringLiteral("PaintOperateMode::restore %1").arg(objectId));
    // The id is tried as a group first and as a single model only when no such group exists; a
    // single model takes the first item.
    if (const halverin_kernel::ModelGroup* group =
            halverin_kernel::getModelGroupByObjectId(objectId)) {
        const QList<ModelN*> models = group->models();
        // The data follows the group's model order, not that of m_validModels, so each model's
        // index is looked up. For a group A, B, C with valid models C, A, data[2] goes to entry 0,
        // data[0] to entry 1, and B is skipped.
        for (int i = 0; i < models.size() && i < data.size(); ++i)
            if (const int valid = int(m_validModels.indexOf(models[i]));
                valid >= 0 && size_t(valid) < m_paintData.size())
                m_paintData[size_t(valid)] = data[i];
    } else if (ModelN* model = halverin_kernel::getModelNByObjectId(objectId);
               model && !data.isEmpty()) {
        if (const int valid = int(m_validModels.indexOf(model));
            valid >= 0 && size_t(valid) < m_paintData.size())
            m_paintData[size_t(valid)] = data.front();
    }
    refreshRender();
}

void PaintOperateMode::handleColorsListChanged(const std::vector<trimesh::vec>& colors) {
    logCall(QStringLiteral("PaintOperateMode::handleColorsListChanged %1").arg(colors.size()));
    m_colors = colors;
}

void PaintOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    int face = -1;
    ModelN* model = halverin_kernel::checkPickModel(event->pos(), &face);
    // The model needs a group because the stroke's snapshots and undo step are kept per group.
    if (model == nullptr || !m_validModels.contains(model) || model->getModelGroup() == nullptr)
        return;
    m_stroking = true;
    m_strokeGroup = model->getModelGroup()->getObjectId();
    // Must come before the first paintAt, or the snapshot would already contain the facet painted
    // by the press.
    m_strokeBefore = groupData(m_strokeGroup);
    paintAt(event->pos());
}

void PaintOperateMode::onLeftMouseButtonMove(QMouseEvent* event) {
    if (m_stroking)
        paintAt(event->pos());
}

void PaintOperateMode::onLeftMouseButtonRelease(QMouseEvent*) {
    if (!m_stroking)
        return;
    m_stroking = false;
    QList<PaintData> after = groupData(m_strokeGroup);
    // A stroke that leaves the group's paint as it was, such as repainting facets in their present
    // colour, adds no undo step.
    if (after == m_strokeBefore)
        return;
    halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(new PaintUndoCommand(
        this, int(m_strokeGroup), std::move(m_strokeBefore), std::move(after)));
    // The list was moved from above; clearing it gives it a definite state.
    m_strokeBefore.clear();
}

void PaintOperateMode::onSelectionsChanged() {
    logCall(QStringLiteral("PaintOperateMode::onSelectionsChanged"));
}

void PaintOperateMode::initValidModels() {
    logCall(QStringLiteral("PaintOperateMode::initValidModels"));
    m_validModels.clear();
    // Modifiers, supports and models without facets are left out. The order of the selection
    // becomes the index order that the paint entries follow.
    for (ModelN* model : halverin_kernel::selectionms())
        if (model->modelNType() == 0 && model->facetCount() > 0)
            m_validModels.append(model);
}

void PaintOperateMode::resetValidModels() {
    logCall(QStringLiteral("PaintOperateMode::resetValidModels"));
    // With the list empty, indexOf finds no model, so neither painting nor hovering matches one.
    m_validModels.clear();
}

PaintOperateMode::PaintData PaintOperateMode::getPaintData(int index) const {
    // Any index out of range yields empty paint; groupData relies on this for the -1 that indexOf
    // gives for a model that is not valid.
    return index >= 0 && size_t(index) < m_paintData.size() ? m_paintData[size_t(index)]
                                                            : PaintData();
}

bool PaintOperateMode::paintDataEqual(PaintData a, PaintData b) const {
    return a == b;
}

void PaintOperateMode::setColorsList(const std::vector<trimesh::vec>& colors) {
    m_colors = colors;
}

void PaintOperateMode::setColorIndex(int index) {
    m_colorIndex = index;
}

void PaintOperateMode::setDefaultFlag(const QList<int>& flags) {
    m_defaultFlags = flags;
}

int PaintOperateMode::groupSize() const {
    return int(halverin_kernel::findRelativeGroups(m_validModels).size());
}

void PaintOperateMode::onColorsListChanged() {
    logCall(QStringLiteral("PaintOperateMode::onColorsListChanged"));
}

void PaintOperateMode::refreshRender() {
    ++m_refreshes;
}

bool PaintOperateMode::isHoverModel(const QPoint& point) const {
    ModelN* model = halverin_kernel::checkPickModel(point);
    return model != nullptr && m_validModels.contains(model);
}

void PaintOperateMode::setWaitForLoadModel(bool wait) {
    logCall(QStringLiteral("PaintOperateMode::setWaitForLoadModel %1").arg(wait));
    m_waitForLoad = wait;
}

std::string PaintOperateMode::facetState(int index) {
    // Shifted by one, so colour index 0 is stored as "1", distinct from the empty string of an
    // unpainted facet.
    return std::to_string(index + 1);
}

void PaintOperateMode::paintAt(const QPoint& point) {
    int face = -1;
    ModelN* model = halverin_kernel::checkPickModel(point, &face);
    const int valid = model ? int(m_validModels.indexOf(model)) : -1;
    // A miss, a model that is not valid, a mode without paint entries or a face outside the mesh
    // paints nothing.
    if (valid < 0 || size_t(valid) >= m_paintData.size() || face < 0 || face >= model->facetCount())
        return;
    PaintData& data = m_paintData[size_t(valid)];
    // The first hit grows an empty entry to one string per facet; later hits keep the size and the
    // states. On a 12-facet model, hitting face 3 with colour index 1 gives 12 strings, with "2"
    // at position 3 and the others empty.
    data.resize(size_t(model->facetCount()));
    data[size_t(face)] = facetState(m_colorIndex);
}

QList<PaintOperateMode::PaintData> PaintOperateMode::groupData(qint64 groupId) const {
    QList<PaintData> data;
    const halverin_kernel::ModelGroup* group = halverin_kernel::getModelGroupByObjectId(groupId);
    if (group == nullptr)
        return data;
    // Models that are not valid still add an empty item, so that position i always belongs to the
    // group's model i, as restore expects.
    for (ModelN* model : group->models())
        data.append(getPaintData(int(m_validModels.indexOf(model))));
    return data;
}

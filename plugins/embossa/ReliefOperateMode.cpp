// The relief tool's scene mode.
#include "embossa/ReliefOperateMode.h"

#include "embossa/ReliefUndoCommand.h"
#include "hubcore/Kernel.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelGroup.h"
#include "hubcore/ModelN.h"
#include "hubcore/ModelProperty.h"
#include "hubcore/RenderRequests.h"
#include "hubcore/Scene.h"
#include "orbiscene/XEffect.h"

#include <QDebug>
#include <QVector4D>

#include <cmath>

using halverin_kernel::FontConfig;
using halverin_kernel::ModelGroup;
using halverin_kernel::ModelN;

namespace {
// The press handler sets the drag up, the moves in between pass through m_throttle with this
// interval, and the release handler calls dragStep directly, so the end of a drag is handled
// however recent the last move was.
constexpr int dragIntervalMs = 40;
constexpr int rotateIntervalMs = 50;

// OpenGL values the host's render passes take.
constexpr int glLess = 0x201;
constexpr int glSrcAlpha = 0x302;
constexpr int glOneMinusSrcAlpha = 0x303;
constexpr int glBack = 0x405;
constexpr int noCulling = 0;

orbiscene::XEffect* makeEffect(orbiscene::XRenderPass* pass) {
    auto* effect = new orbiscene::XEffect(halverin_kernel::getKernel()->reuseableCache());
    pass->setParent(effect);
    effect->addRenderPass(pass);
    return effect;
}

orbiscene::XEffect* makeWireframeEffect() {
    auto* pass = new orbiscene::XRenderPass(QStringLiteral("modelwireframe"));
    pass->addFilterKeyMask(QStringLiteral("view"), 0);
    pass->setPassCullFace(noCulling);
    pass->setPassDepthTest(glLess);
    orbiscene::XEffect* effect = makeEffect(pass);
    effect->setParameter(QStringLiteral("transparency"), 1.0);
    return effect;
}

// Blends by source alpha and writes no depth, so the see-through relief does not hide what is
// drawn after it. Culled back faces keep its far side from showing through the near one.
orbiscene::XEffect* makePreviewEffect() {
    auto* pass = new orbiscene::XRenderPass(QStringLiteral("modelpreview"));
    pass->addFilterKeyMask(QStringLiteral("alpha"), 0);
    pass->setPassBlend(glSrcAlpha, glOneMinusSrcAlpha);
    pass->setPassCullFace(glBack);
    pass->setPassNoDepthMask();
    return makeEffect(pass);
}

// The model tints both drag effects share.
void setGains(orbiscene::XEffect* effect, const QVariantList& stateGain) {
    effect->setParameter(QStringLiteral("stateGain[0]"), stateGain);
    effect->setParameter(QStringLiteral("outPlatformGain"), QVector4D(1.0f, 0.5f, 0.5f, 1.0f));
    effect->setParameter(QStringLiteral("insideGain"), QVector4D(1.0f, 1.0f, 0.5f, 1.0f));
}

// a reduced modulo 2 half-turns, towards zero as the host does.
float reduceHalfTurns(double a) {
    return float(a - 2.0 * std::trunc(a * 0.5));
}

// Null unless the selection is exactly one model and that model is a relief, so a relief selected
// together with other models is not edited.
ModelN* singleSelectedRelief() {
    const QList<ModelN*> selected = halverin_kernel::selectionms();
    return selected.size() == 1 && selected.front()->isRelief() ? selected.front() : nullptr;
}
} // namespace

ReliefOperateMode::ReliefOperateMode(QObject* parent)
    : halverin_kernel::MoveOperateMode(parent), m_wireframeEffect(makeWireframeEffect()),
      m_previewEffect(makePreviewEffect()),
      m_rotateHandle(std::make_unique<orbiscene::Rotate3DHelperEntity>(
          nullptr, orbiscene::RotateHelperType::RH_CUSTOM)) {
    const QVariantList stateGain = halverin_kernel::getSettingVariantList(
        QStringLiteral("global_render_config"), QStringLiteral("modeleffect_statecolors"),
        QStringLiteral("model"));
    setGains(m_wireframeEffect, stateGain);
    setGains(m_previewEffect, stateGain);
    QVariantList nozzle;
    for (int i = 0; i < 16; ++i)
        nozzle.append(QVector4D(1.0f, 1.0f, 1.0f, 1.0f));
    m_wireframeEffect->setParameter(QStringLiteral("nozzleGain[0]"), nozzle);
    m_previewEffect->setParameter(QStringLiteral("nozzleGain[0]"), nozzle);
    // The three standard axes stay hidden because the relief turns only about its facing
    // direction, which refreshRotateHandle passes in as the custom axis.
    m_rotateHandle->setXVisibility(false);
    m_rotateHandle->setYVisibility(false);
    m_rotateHandle->setZVisibility(false);
    // From here on the handle reports its turns to onStartRotate, onRotate and onEndRotate.
    m_rotateHandle->setRotateCallback(this);
    m_rotateTip = halverin_kernel::createQmlObjectFromQrc(
        QStringLiteral("qrc:/NorvantaUI/qml/RotateTip.qml"));
}

// The host keeps a plain pointer to the active mode, so it is cleared here if it still names this
// object; otherwise it would dangle.
ReliefOperateMode::~ReliefOperateMode() {
    if (halverin_kernel::visOperationMode() == this)
        halverin_kernel::setVisOperationMode(nullptr);
}

// The reference points into the current wrapper or to m_defaultConfig. Copy the value if it must
// outlast a change of selection, since the wrapper may go away.
const FontConfig& ReliefOperateMode::fontConfig() const {
    const FontConfig* config = currentConfig();
    return config ? *config : m_defaultConfig;
}

int ReliefOperateMode::reliefModelType() const {
    return reliefValid() ? m_relief->model()->modelNType() : -1;
}

bool ReliefOperateMode::distanceEnabled() const {
    const FontConfig* config = currentConfig();
    return config != nullptr && config->index != -1;
}

// Selection and attach.

void ReliefOperateMode::clearRelief() {
    if (reliefValid())
        m_relief->model()->useCustomEffect(nullptr);
    m_relief.clear();
}

// m_relief stays null when the model has no font mesh, so callers test it again instead of relying
// on the model being a relief.
void ReliefOperateMode::adoptRelief(ModelN* model) {
    m_relief = model->fontMesh();
    if (m_relief)
        m_relief->syncFontMesh();
}

// Returns the group that onAttach hands to createModel when no relief could be adopted. That is
// the only selected group or, with no group selected, the group of the first selected model. With
// nothing selected it is null, and several selected groups do not decide on one.
ModelGroup* ReliefOperateMode::adoptSelectedRelief() {
    clearRelief();
    ModelGroup* group = nullptr;
    if (ModelN* relief = singleSelectedRelief()) {
        adoptRelief(relief);
        group = relief->getModelGroup();
    }
    if (m_relief)
        return group;
    const QList<ModelGroup*> groups = halverin_kernel::selectedGroups();
    if (groups.isEmpty()) {
        const QList<ModelN*> selected = halverin_kernel::selectionms();
        return selected.isEmpty() ? nullptr : selected.front()->getModelGroup();
    }
    return groups.size() == 1 ? groups.front() : group;
}

// A relief that is the only model of its group has no sibling to be embossed on, so m_canEmboss is
// false and the mouse handlers move the group instead. For example, a group of two models with a
// valid relief gives m_canEmboss true.
void ReliefOperateMode::updateCanEmboss(ModelGroup* group) {
    m_aloneInGroup = group != nullptr && group->models().size() == 1;
    m_canEmboss = reliefValid() && !m_aloneInGroup;
    emit canEmbossChanged();
}

void ReliefOperateMode::onAttach() {
    // Selection notices are ignored until the end of this method. One that arrived before a relief
    // was adopted would otherwise make onSelectionsChanged set the command index to -1 while the
    // tool is still starting.
    m_attaching = true;
    halverin_kernel::requestRender(this);
    emit reliefModelTypeChanged();
    halverin_kernel::addModelNSelectorTracer(this);
    halverin_kernel::addHoverEventHandler(this);
    halverin_kernel::prependLeftMouseEventHandler(this);
    halverin_kernel::traceSpace(this);
    for (orbiscene::Pickable* pickable : m_rotateHandle->pickables())
        halverin_kernel::tracePickable(pickable);
    // The handle's handlers see the mouse before the mode's own, in its order.
    const QList<orbiscene::LeftMouseEventHandler*> handleHandlers =
        m_rotateHandle->leftMouseEventHandlers();
    // Each call puts its handler at the front, so the list is walked backwards: for handlers A, B
    // the calls are B, then A, which leaves A, B, then this mode.
    for (auto it = handleHandlers.rbegin(); it != handleHandlers.rend(); ++it)
        halverin_kernel::prependLeftMouseEventHandler(*it);
    ModelGroup* group = adoptSelectedRelief();
    // Without a usable relief in the selection the tool makes a new one, so a relief is there to
    // edit as soon as the mode starts.
    if (!m_relief) {
        auto* relief = new halverin_kernel::FontMeshWrapper();
        relief->createModel(group);
        adoptRelief(relief->model());
    }
    updateCanEmboss(m_relief->group());
    refreshRotateHandle();
    m_attaching = false;
    halverin_kernel::requestVisUpdate(false);
}

// Undoes the registrations of onAttach, for the handle as well as for the mode. An entry added
// there needs its removal here, or the host would go on calling a mode that is no longer active.
void ReliefOperateMode::onDettach() {
    halverin_kernel::removeHoverEventHandler(this);
    halverin_kernel::removeLeftMouseEventHandler(this);
    halverin_kernel::removeModelNSelectorTracer(this);
    halverin_kernel::requestVisUpdate(false);
    halverin_kernel::unTraceSpace(this);
    for (orbiscene::Pickable* pickable : m_rotateHandle->pickables())
        halverin_kernel::unTracePickable(pickable);
    for (orbiscene::LeftMouseEventHandler* handler : m_rotateHandle->leftMouseEventHandlers())
        halverin_kernel::removeLeftMouseEventHandler(handler);
    halverin_kernel::visHide(m_rotateHandle.get());
    halverin_kernel::forceHideBox(false);
    clearRelief();
    halverin_kernel::endRequestRender(this);
}

// Follows the selection while the mode is on. The old relief is dropped first, so its custom
// effect cannot stay behind on a model that is no longer edited.
void ReliefOperateMode::onSelectionsChanged() {
    if (m_attaching)
        return;
    clearRelief();
    ModelGroup* group = nullptr;
    if (ModelN* relief = singleSelectedRelief()) {
        adoptRelief(relief);
        group = relief->getModelGroup();
        // Sent after the adoption, so that a panel reading fontConfig in answer gets the values of
        // the new relief.
        emit fontConfigChanged();
    }
    if (!m_relief) {
        getKernelUI()->setCommandIndex(-1);
        return;
    }
    updateCanEmboss(group);
}

void ReliefOperateMode::onModelTypeChanged(ModelN* model) {
    if (reliefValid() && model == m_relief->model())
        emit fontConfigChanged();
}

// Property changes.

template <class Write>
void ReliefOperateMode::recordChange(ReliefChangeKind kind, Write write) {
    if (m_applyingChange) {
        // A binding answering fontConfigChanged while a step is applied.
        if (FontConfig* config = currentConfig()) {
            // Height and distance are left out because applyChange hands them to the wrapper
            // through setHeight and setDistance instead of writing the field. No step is pushed on
            // this path, or applying one step would record another.
            if (kind != ReliefChangeKind::height && kind != ReliefChangeKind::distance)
                write(*config);
            emit fontConfigChanged();
        }
        return;
    }
    if (!reliefValid())
        return;
    ReliefChange before{fontConfig(), kind};
    ReliefChange after = before;
    write(after.config);
    pushChange(before, after);
}

// Reads the model through m_relief without a test, so callers check reliefValid first, as
// recordChange does.
void ReliefOperateMode::pushChange(const ReliefChange& undoRecord, const ReliefChange& redoRecord) {
    halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(
        new ReliefUndoCommand(this, m_relief->model(), undoRecord, redoRecord));
}

// An empty text makes no step, so the relief keeps its last text while the input field is blank.
// applyChange holds to the same rule.
void ReliefOperateMode::setText(const QString& text) {
    if (!text.isEmpty())
        recordChange(ReliefChangeKind::text, [&](FontConfig& c) { c.text = text; });
}

void ReliefOperateMode::setFont(const QString& font) {
    recordChange(ReliefChangeKind::font, [&](FontConfig& c) { c.font = font; });
}

void ReliefOperateMode::setFontSize(int size) {
    recordChange(ReliefChangeKind::fontSize, [&](FontConfig& c) { c.fontSize = size; });
}

void ReliefOperateMode::setWordSpace(int space) {
    recordChange(ReliefChangeKind::wordSpace, [&](FontConfig& c) { c.wordSpace = space; });
}

void ReliefOperateMode::setLineSpace(int space) {
    recordChange(ReliefChangeKind::lineSpace, [&](FontConfig& c) { c.lineSpace = space; });
}

void ReliefOperateMode::setHeight(float height) {
    recordChange(ReliefChangeKind::height, [&](FontConfig& c) { c.height = height; });
}

void ReliefOperateMode::setDistance(float distance) {
    recordChange(ReliefChangeKind::distance, [&](FontConfig& c) { c.distance = distance; });
}

void ReliefOperateMode::setBold(bool bold) {
    recordChange(ReliefChangeKind::bold, [&](FontConfig& c) { c.bold = bold; });
}

void ReliefOperateMode::setItalic(bool italic) {
    recordChange(ReliefChangeKind::italic, [&](FontConfig& c) { c.italic = italic; });
}

// Kept in the mode only: neither the relief nor the undo stack is touched. The same goes for
// setShapeType.
void ReliefOperateMode::setReliefType(int index) {
    m_reliefType = index;
    qDebug() << "setType:" << index;
    emit typeChanged();
}

void ReliefOperateMode::setShapeType(int index) {
    m_shapeType = index;
    qDebug() << "setShape:" << index;
    emit shapeChanged();
}

// This change goes through the host's property replacement and not through a ReliefUndoCommand.
// Old and new name are equal, and the two mesh ids differ only in the type entry, so nothing but
// the type is replaced.
void ReliefOperateMode::setReliefModelType(int type) {
    if (!reliefValid())
        return;
    ModelN* model = m_relief->model();
    halverin_kernel::ModelNPropertyMeshUndo change;
    change.objectID = model->getObjectId();
    change.oldName = change.newName = model->name();
    change.oldMeshID = change.newMeshID = model->sharedDataID();
    change.newMeshID[halverin_kernel::sharedDataTypeEntry] = type;
    halverin_kernel::replaceModelsProperty({change}, true);
    emit reliefModelTypeChanged();
}

// An undo step can run while something else is selected or another tool is active. The model is
// selected before the mode is switched, because onAttach adopts what it finds selected and would
// create a new relief if it found none.
void ReliefOperateMode::focusRelief(ModelN* model) {
    const QList<ModelN*> selected = halverin_kernel::selectionms();
    if (!(selected.size() == 1 && selected.front() == model))
        halverin_kernel::selectModelN(model, false, false);
    if (halverin_kernel::visOperationMode() != this)
        getKernelUI()->switchMode(KernelUI::reliefMode);
}

void ReliefOperateMode::applyChange(ModelN* model, const ReliefChange& change) {
    focusRelief(model);
    m_applyingChange = true;
    // Fetched after focusRelief, which can make another wrapper current; a pointer taken earlier
    // could belong to the previous relief.
    FontConfig* config = currentConfig();
    const FontConfig& value = change.config;
    // Takes a pointer to member, so one body serves each field that changes the letter shapes. The
    // field is written before the signal and the outline update, since both are meant to see the
    // new value.
    auto writeAndRebuild = [&](auto member) {
        if (config != nullptr)
            config->*member = value.*member;
        emit fontConfigChanged();
        if (m_relief)
            m_relief->updateOutline();
    };
    switch (change.kind) {
    case ReliefChangeKind::text:
        if (!value.text.isEmpty()) {
            if (config != nullptr)
                config->text = value.text;
            emit fontConfigChanged();
        }
        if (m_relief)
            m_relief->updateOutline();
        break;
    case ReliefChangeKind::font:
        writeAndRebuild(&FontConfig::font);
        break;
    case ReliefChangeKind::fontSize:
        writeAndRebuild(&FontConfig::fontSize);
        break;
    case ReliefChangeKind::wordSpace:
        writeAndRebuild(&FontConfig::wordSpace);
        break;
    case ReliefChangeKind::lineSpace:
        writeAndRebuild(&FontConfig::lineSpace);
        break;
    case ReliefChangeKind::bold:
        writeAndRebuild(&FontConfig::bold);
        break;
    case ReliefChangeKind::italic:
        writeAndRebuild(&FontConfig::italic);
        break;
    case ReliefChangeKind::height:
    // These two go through the wrapper's own setters and need no new outline; the updateModel call
    // after the switch brings the model up to date.
    case ReliefChangeKind::distance:
        if (m_relief) {
            if (change.kind == ReliefChangeKind::height)
                m_relief->setHeight(value.height);
            else
                m_relief->setDistance(value.distance);
        }
        if (config != nullptr)
            emit fontConfigChanged();
        break;
    case ReliefChangeKind::embossType:
        if (m_relief) {
            beginPlacementRecord();
            m_relief->setEmbossType(value.embossType > 1);
            finishPlacementRecord();
        }
        emit embossTypeChanged();
        break;
    case ReliefChangeKind::none:
        break;
    }
    // Cleared only after the signals above have been sent. Setters called in answer to them, as by
    // a panel binding, thus take the short path in recordChange.
    m_applyingChange = false;
    if (m_relief)
        m_relief->updateModel(false);
    refreshRotateHandle();
    halverin_kernel::setNeedCheckScope(0);
}

// Call it after anything that moves, turns or resizes the relief, as the handle takes its axis and
// box from the model at this moment. Without a valid relief the handle is left as it is.
void ReliefOperateMode::refreshRotateHandle() {
    if (!reliefValid())
        return;
    ModelN* model = m_relief->model();
    // Only rotation and scale turn the facing direction.
    QMatrix4x4 turn = model->globalMatrix();
    // Column 3 holds the translation. With a model moved by (10, 0, 0), the direction (0, 0, 1)
    // would map to (10, 0, 1) if it stayed in; with it removed the result is (0, 0, 1).
    turn.setColumn(3, QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    m_rotateHandle->setCustomAxis(turn.map(m_relief->faceTo()));
    m_rotateHandle->onBoxChanged(model->globalSpaceBox());
    halverin_kernel::visShow(m_rotateHandle.get());
    halverin_kernel::forceHideBox(true);
    halverin_kernel::requestVisPickUpdate(true);
}

// Placement.

EmbossPlacement ReliefOperateMode::lastPlacement() const {
    return EmbossPlacement{m_relief->lastTargetId(), m_relief->lastFaceId(), m_relief->lastCross(),
                           m_relief->lastEmbossType()};
}

// Must run before the relief is moved, since it stores the state undo returns to. An earlier
// record that was never finished is replaced and freed.
void ReliefOperateMode::beginPlacementRecord() {
    if (!reliefValid())
        return;
    m_pendingPlacement = std::make_unique<ReliefMoveUndoCommand>(this, m_relief->model());
    m_pendingPlacement->setBefore(m_relief->hasEmbossed(), lastPlacement());
}

// Completes the record begun by beginPlacementRecord; without one it does nothing, so a second
// call is harmless.
void ReliefOperateMode::finishPlacementRecord() {
    if (!reliefValid() || !m_pendingPlacement)
        return;
    m_pendingPlacement->setAfter(lastPlacement());
    // Moved out of the member first, so no pending record is left while the command runs. An
    // unchanged record is freed at the end of the scope and puts no empty step on the stack; a
    // changed one is released to the undo stack.
    std::unique_ptr<ReliefMoveUndoCommand> record = std::move(m_pendingPlacement);
    if (record->changed())
        halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(record.release());
}

void ReliefOperateMode::setEmbossType(int type) {
    if (m_relief) {
        beginPlacementRecord();
        // The type is reduced to a flag: 0 and 1 give false, 2 gives true.
        m_relief->setEmbossType(type > 1);
        finishPlacementRecord();
    }
    emit embossTypeChanged();
}

// Carries out a stored placement for undo and redo alike, without recording a new one. The target
// is set before emboss because the face number only has meaning on that target's mesh.
void ReliefOperateMode::applyPlacement(ModelN* model, ModelN* target, int face,
                                       const QVector3D& cross, int embossType) {
    focusRelief(model);
    if (!reliefValid())
        return;
    FontConfig* config = m_relief->config();
    if (config->embossType != embossType) {
        config->embossType = embossType;
        emit fontConfigChanged();
    }
    m_relief->setEmbossTarget(target);
    m_relief->emboss(face, cross);
    m_relief->updateModel(true);
    refreshRotateHandle();
}

// The undo side of a first embossing: the relief had no earlier placement to go back to, so it
// returns to its initial state with emboss type 0.
void ReliefOperateMode::resetEmboss(ModelN* model) {
    focusRelief(model);
    if (!reliefValid())
        return;
    FontConfig* config = m_relief->config();
    if (config->embossType != 0) {
        config->embossType = 0;
        emit fontConfigChanged();
    }
    m_relief->initEmboss();
    m_relief->updateInitModel();
    refreshRotateHandle();
}

void ReliefOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    int face = -1;
    ModelN* picked = halverin_kernel::checkPickModel(event->pos(), &face);
    if (picked == nullptr || !picked->isRelief()) {
        m_dragging = false;
        return;
    }
    const bool selectedNow = !m_relief || picked != m_relief->model();
    if (selectedNow) {
        halverin_kernel::selectModelN(picked, false, true);
        m_leftClickPass = false;
    }
    // Selecting the picked model adopts it through onSelectionsChanged, so the relief is tested
    // again here and not before the selection.
    if (!reliefValid())
        return;
    ModelN* relief = m_relief->model();
    // A relief alone in its group is moved by the base class together with the group. No placement
    // record is begun and m_dragging is not set, which is how the move handler tells the two cases
    // apart.
    if (m_aloneInGroup) {
        if (selectedNow)
            halverin_kernel::selectGroup(relief->getModelGroup(), false);
        halverin_kernel::visHide(m_rotateHandle.get());
        halverin_kernel::forceHideBox(false);
        MoveOperateMode::onLeftMouseButtonPress(event);
        m_leftPressPass = false;
        return;
    }
    // Taken before the first dragStep can emboss the relief somewhere else, so the record holds
    // the placement from before the drag.
    beginPlacementRecord();
    relief->useCustomEffect(relief->modelNType() == 0 ? m_wireframeEffect : m_previewEffect);
    m_dragging = true;
    halverin_kernel::visHide(m_rotateHandle.get());
    halverin_kernel::forceHideBox(false);
    m_leftPressPass = false;
}

// A turn of the handle comes first, as its moves must only carry the tip along and never drag the
// relief.
void ReliefOperateMode::onLeftMouseButtonMove(QMouseEvent* event) {
    if (m_rotating) {
        moveRotateTip(event->pos());
        return;
    }
    if (m_aloneInGroup && !m_dragging) {
        MoveOperateMode::onLeftMouseButtonMove(event);
        m_leftMovePass = false;
        return;
    }
    // Moves that the throttle turns down are dropped and not queued; the next accepted one works
    // from its own cursor position.
    if (m_throttle.tryStart(dragIntervalMs))
        dragStep(event->pos(), false);
}

void ReliefOperateMode::onLeftMouseButtonRelease(QMouseEvent* event) {
    if (m_aloneInGroup) {
        refreshRotateHandle();
        MoveOperateMode::onLeftMouseButtonRelease(event);
        m_leftReleasePass = false;
        return;
    }
    if (!m_dragging)
        return;
    // Has to come before m_dragging is cleared, because dragStep does nothing without it. This
    // last step updates the indicator and the hover state only; the relief stays where the last
    // accepted move put it.
    dragStep(event->pos(), true);
    if (reliefValid())
        m_relief->syncTarget();
    m_dragging = false;
    if (reliefValid())
        m_relief->model()->useCustomEffect(nullptr);
    emit distanceEnabledChanged();
    refreshRotateHandle();
    // Comes after syncTarget, so the stored end state is the settled one.
    finishPlacementRecord();
}

void ReliefOperateMode::onLeftMouseButtonClick(QMouseEvent*) {
    if (m_dragging)
        m_leftClickPass = false;
}

// Hover moves arrive when no drag is going on, so the first one after a drag takes the indicator
// away again.
void ReliefOperateMode::onHoverMove(QHoverEvent* event) {
    if (m_needIndicate) {
        m_needIndicate = false;
        emit needIndicateChanged();
    }
    if (m_rotating)
        moveRotateTip(event->pos());
}

void ReliefOperateMode::dragStep(const QPoint& point, bool finishing) {
    if (!m_dragging || !reliefValid())
        return;
    if (!m_needIndicate) {
        m_needIndicate = true;
        emit needIndicateChanged();
    }
    m_pos = point;
    emit posChanged();
    QVector3D position, normal;
    int face = -1;
    ModelN* hit = halverin_kernel::checkPickModel(point, position, normal, &face);
    // Off every model the relief keeps its last place; only the hover state changes, and its
    // signal is sent just on a real change.
    if (hit == nullptr) {
        if (m_hoverOnModel) {
            m_hoverOnModel = false;
            emit hoverOnModelChanged();
        }
        return;
    }
    if (!m_hoverOnModel) {
        m_hoverOnModel = true;
        emit hoverOnModelChanged();
    }
    // The cursor is often over the relief itself while dragging. That hit is skipped, since a
    // relief cannot be its own target.
    if (hit == m_relief->model() || finishing)
        return;
    m_relief->setEmbossTarget(hit);
    m_relief->emboss(face, position);
    m_relief->updateModel(true);
    m_relief->syncScale();
}

// Rotation.

void ReliefOperateMode::onStartRotate() {
    if (!reliefValid())
        return;
    // Each step adds its turn to this angle and not to the previous step's result, so dropped
    // steps add no error. It is also the angle that undo goes back to.
    m_rotateStartAngle = m_relief->angle();
    m_rotating = true;
    showRotateTip(true);
}

void ReliefOperateMode::onRotate(QQuaternion rotation) {
    if (m_throttle.tryStart(rotateIntervalMs))
        rotateStep(rotation, false);
}

// Not throttled, so the final turn is committed even right after an accepted step.
void ReliefOperateMode::onEndRotate(QQuaternion rotation) {
    rotateStep(rotation, true);
    m_rotating = false;
    showRotateTip(false);
    halverin_kernel::requestVisUpdate(true);
}

void ReliefOperateMode::rotateStep(const QQuaternion& rotation, bool commit) {
    if (!reliefValid())
        return;
    // The sign of d tells which way the turn goes about the facing direction. With w = 0.5, a
    // positive d gives 1.5 + 1 = 2.5, wrapped to 0.5; otherwise t is 1.5, which is the same as
    // -0.5 in a full turn of 2. No turn, w = 1 and d = 0, gives 2, wrapped to 0.
    const float d = QVector3D::dotProduct(m_relief->faceTo(), rotation.vector());
    const float w = rotation.scalar();
    float t = (d > 0.0f ? 2.0f - w : w) + 1.0f;
    t = t - 2.0f * float(std::trunc(t * 0.5f));
    const float angle = m_rotateStartAngle + t;
    if (!commit) {
        setReliefAngle(angle);
        return;
    }
    // The committed angle is not set here: the command does it through applyRotation, so the first
    // run and a later redo take the same path.
    halverin_kernel::getKernel()->modelSpaceUndo()->executeCommand(
        new ReliefRotateUndoCommand(this, m_relief->model(), m_rotateStartAngle, angle));
}

// Angles count in half-turns, so 1 is 180 degrees. Example: 2.5 is reduced to 0.5, the tip shows
// (2 - 0.5) * 180 = 270, and the relief is rotated to 0.5.
void ReliefOperateMode::setReliefAngle(float angle) {
    if (!reliefValid())
        return;
    const float a = reduceHalfTurns(angle);
    if (m_rotateTip)
        m_rotateTip->setProperty("rotateValue", QVariant(float((2.0 - a) * 180.0)));
    m_relief->rotate(a);
    m_relief->updateModel(false);
}

// Unlike the live steps, which leave the handle alone while it is being turned, this also
// refreshes it, because the relief's box may differ at the new angle.
void ReliefOperateMode::applyRotation(ModelN* model, float angle) {
    focusRelief(model);
    setReliefAngle(angle);
    refreshRotateHandle();
}

void ReliefOperateMode::moveRotateTip(const QPoint& point) {
    if (!m_rotateTip)
        return;
    m_rotateTip->setProperty("posX", QVariant(point.x()));
    m_rotateTip->setProperty("posY", QVariant(point.y()));
}

void ReliefOperateMode::showRotateTip(bool visible) {
    if (m_rotateTip)
        m_rotateTip->setProperty("isVisible", QVariant(visible));
}

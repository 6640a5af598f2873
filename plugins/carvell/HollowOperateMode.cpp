// The hollowing tool's scene mode.
#include "carvell/HollowOperateMode.h"

#include "carvell/HollowJob.h"
#include "hubcore/KernelUI.h"
#include "hubcore/ModelN.h"
#include "hubcore/RenderRequests.h"
#include "hubcore/Scene.h"
#include "orbiscene/Box3D.h"
#include "valekit/ExecuteJob.h"

#include <QSharedPointer>

#include <algorithm>

namespace {
// The clip plane falls by this share of the top height every 30 ms.
constexpr float clipStep = 0.03f;
// Together with clipStep this sets the sweep's length: the factor goes 1.0, 0.97 and so on to
// about 0.01 in 34 ticks, and the 35th ends it, a little over one second.
constexpr int clipIntervalMs = 30;
} // namespace

HollowOperateMode::HollowOperateMode(QObject* parent) : halverin_kernel::MoveOperateMode(parent) {
    setMoveModeValue(2);
    m_clipTimer.setInterval(clipIntervalMs);
    connect(&m_clipTimer, &QTimer::timeout, this, &HollowOperateMode::timerUpdate,
            Qt::DirectConnection);
}

HollowOperateMode::~HollowOperateMode() {
    if (m_clipTimer.isActive())
        m_clipTimer.stop();
}

void HollowOperateMode::setFillRatio(float ratio) {
    if (!qFuzzyCompare(m_fillRatio, ratio))
        m_fillRatio = ratio;
}

void HollowOperateMode::onAttach() {
    halverin_kernel::MoveOperateMode::onAttach();
    m_attached = true;
}

void HollowOperateMode::onDettach() {
    halverin_kernel::MoveOperateMode::onDettach();
    // With the timer still running, the next tick would put a sweep height back over the clip
    // reset below.
    m_clipTimer.stop();
    halverin_kernel::setModelEffectClipMaxZSceneTop();
    m_attached = false;
}

void HollowOperateMode::hollow(float thickness) {
    const QList<halverin_kernel::ModelN*> selection = halverin_kernel::selectionms();
    if (selection.isEmpty())
        return;
    // The hidden models are recorded before the next loop hides the unselected ones; the other way
    // round, restoreVisibility() would count those as hidden from the start and leave them hidden.
    const QList<halverin_kernel::ModelN*> models = halverin_kernel::modelns();
    m_hiddenModels.clear();
    for (halverin_kernel::ModelN* model : models)
        if (!model->isVisible())
            m_hiddenModels.emplace_back(model);
    for (halverin_kernel::ModelN* model : models)
        if (!selection.contains(model))
            model->setVisibility(false);

    auto job = QSharedPointer<HollowJob>::create();
    connect(job.data(), &HollowJob::finished, this, &HollowOperateMode::jobFinished);
    job->setThickness(thickness);
    job->setFillEnabled(m_fillEnabled);
    job->setFillRatio(m_fillRatio);
    orbiscene::Box3D box;
    for (halverin_kernel::ModelN* model : selection) {
        // The box takes in the whole selection, while the job gets only its visible models whose
        // modelNType() is 0.
        box += model->globalSpaceBox();
        if (model->isVisible() && model->modelNType() == 0)
            job->addModel(model);
    }
    halverin_kernel::requestVisUpdate(true);
    m_topHeight = box.max.z();
    // Held off while the job runs; jobFinished() turns it on again after success and failure
    // alike.
    getKernelUI()->setAutoResetOperateMode(false);
    valekit::executeJob(job);
}

// Success leaves the other models hidden until the sweep's last tick; failure has no sweep, so
// visibility is restored here.
void HollowOperateMode::jobFinished(bool successed) {
    if (successed) {
        m_clipFactor = 1.0f;
        m_clipTimer.start();
    } else {
        restoreVisibility();
        halverin_kernel::requestVisUpdate(true);
        m_message = tr("Hollow failed");
        halverin_kernel::requestQmlDialog(this, QStringLiteral("messageDlg"));
    }
    getKernelUI()->setAutoResetOperateMode(true);
}

void HollowOperateMode::timerUpdate() {
    // With a top height of 100 the ticks clip at 100, 97, 94 and so on; the factor is lowered
    // after use, so the first tick shows the full height.
    if (m_clipFactor > 0.0f) {
        halverin_kernel::setModelEffectClipMaxZ(m_clipFactor * m_topHeight);
        m_clipFactor -= clipStep;
        halverin_kernel::requestVisUpdate(true);
        return;
    }
    m_clipTimer.stop();
    restoreVisibility();
    halverin_kernel::setModelEffectClipMaxZSceneTop();
    halverin_kernel::requestVisUpdate(true);
}

// Walks the models now in the scene, so one added since the run began is shown too.
void HollowOperateMode::restoreVisibility() {
    for (halverin_kernel::ModelN* model : halverin_kernel::modelns()) {
        const bool wasHidden =
            std::any_of(m_hiddenModels.begin(), m_hiddenModels.end(),
                        [model](const QPointer<halverin_kernel::ModelN>& h) { return h == model; });
        model->setVisibility(!wasHidden);
    }
}

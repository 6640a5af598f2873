// The host's move mode: each handled event is recorded in the call log.
#include "hubcore/MoveOperateMode.h"

#include "hubcore/CallLog.h"

namespace halverin_kernel {

namespace {
// Writes each handled event to the call log and moves no model. The four left-button handlers hand
// recordMove a label and their event, which must not be null because its position is read; a press
// at (12, 40) is logged as "MoveOperateMode::press 12,40". Attach and detach log just their names,
// and the stored mode value is neither read nor changed by any handler.
void recordMove(const char* what, const QMouseEvent* event) {
    logCall(QStringLiteral("MoveOperateMode::%1 %2,%3")
                .arg(QLatin1String(what))
                .arg(event->pos().x())
                .arg(event->pos().y()));
}
} // namespace

MoveOperateMode::MoveOperateMode(QObject* parent) : orbiscene::SceneOperateMode(parent) {}

MoveOperateMode::~MoveOperateMode() = default;

void MoveOperateMode::onAttach() {
    logCall(QStringLiteral("MoveOperateMode::onAttach"));
}

void MoveOperateMode::onDettach() {
    logCall(QStringLiteral("MoveOperateMode::onDettach"));
}

void MoveOperateMode::onLeftMouseButtonPress(QMouseEvent* event) {
    recordMove("press", event);
}

void MoveOperateMode::onLeftMouseButtonMove(QMouseEvent* event) {
    recordMove("move", event);
}

void MoveOperateMode::onLeftMouseButtonRelease(QMouseEvent* event) {
    recordMove("release", event);
}

void MoveOperateMode::onLeftMouseButtonClick(QMouseEvent* event) {
    recordMove("click", event);
}

} // namespace halverin_kernel

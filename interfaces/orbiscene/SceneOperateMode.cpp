// The scene's operate mode base with the scene's ordinary event handling.
#include "orbiscene/SceneOperateMode.h"

namespace orbiscene {

SceneOperateMode::SceneOperateMode(QObject* parent) : QObject(parent) {}

SceneOperateMode::~SceneOperateMode() = default;

void SceneOperateMode::onRightMouseButtonPress(QMouseEvent* event) {
    m_sceneEvents.append(
        QStringLiteral("rightPress %1,%2").arg(event->pos().x()).arg(event->pos().y()));
}

} // namespace orbiscene

#pragma once
// The host's drawing requests: redraws, the model effect's clip height and
// its dialogs. Nothing is drawn in the stand-in; each request is logged
// (hubcore/CallLog.h) so that tests see what reached the host.

#include <QObject>
#include <QString>

namespace Qt3DCore {
class QEntity;
}

namespace halverin_kernel {

// Redraws the scene; `pickToo` also refreshes the pick buffer.
void requestVisUpdate(bool pickToo);
// `requester` keeps the scene redrawing continuously until it ends its request.
void requestRender(QObject* requester);
void endRequestRender(QObject* requester);
// Refreshes the pick buffer (`force`: even when nothing moved).
void requestVisPickUpdate(bool force);
// Puts a helper entity into the scene or takes it out.
void visShow(Qt3DCore::QEntity* entity);
void visHide(Qt3DCore::QEntity* entity);
// While on, the selection box around the selected models is not drawn.
void forceHideBox(bool hide);
// Models are drawn only below world height `z`.
void setModelEffectClipMaxZ(float z);
// The clip plane goes back above everything in the scene.
void setModelEffectClipMaxZSceneTop();
// Opens the host's dialog `name`; `context` answers its texts and buttons.
void requestQmlDialog(QObject* context, const QString& name);

} // namespace halverin_kernel

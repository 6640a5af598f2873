#pragma once
// The host's drawing requests: redraws, the model effect's clip height and
// its dialogs. Nothing is drawn in the stand-in; each request is logged
// (hubcore/CallLog.h) so that tests see what reached the host.

#include <QObject>
#include <QString>

namespace halverin_kernel {

// Redraws the scene; `pickToo` also refreshes the pick buffer.
void requestVisUpdate(bool pickToo);
// Models are drawn only below world height `z`.
void setModelEffectClipMaxZ(float z);
// The clip plane goes back above everything in the scene.
void setModelEffectClipMaxZSceneTop();
// Opens the host's dialog `name`; `context` answers its texts and buttons.
void requestQmlDialog(QObject* context, const QString& name);

} // namespace halverin_kernel

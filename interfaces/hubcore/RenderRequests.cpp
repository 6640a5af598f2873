// The host's drawing requests, logged.
#include "hubcore/RenderRequests.h"

#include "hubcore/CallLog.h"

#include <Qt3DCore/QEntity>

namespace halverin_kernel {

// A flag is logged as a number, so a true pickToo leaves "requestVisUpdate 1" in the log.
void requestVisUpdate(bool pickToo) {
    logCall(QStringLiteral("requestVisUpdate %1").arg(pickToo));
}

namespace {
// metaObject() is virtual, so the log names the requester's own QObject class rather than the
// pointer type passed in; a null requester is logged as "null" instead of being dereferenced.
QString nameOf(const QObject* object) {
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("null");
}
} // namespace

void requestRender(QObject* requester) {
    logCall(QStringLiteral("requestRender %1").arg(nameOf(requester)));
}

void endRequestRender(QObject* requester) {
    logCall(QStringLiteral("endRequestRender %1").arg(nameOf(requester)));
}

void requestVisPickUpdate(bool force) {
    logCall(QStringLiteral("requestVisPickUpdate %1").arg(force));
}

void visShow(Qt3DCore::QEntity* entity) {
    logCall(QStringLiteral("visShow %1").arg(nameOf(entity)));
}

void visHide(Qt3DCore::QEntity* entity) {
    logCall(QStringLiteral("visHide %1").arg(nameOf(entity)));
}

void forceHideBox(bool hide) {
    logCall(QStringLiteral("forceHideBox %1").arg(hide));
}

void setModelEffectClipMaxZ(float z) {
    logCall(QStringLiteral("setModelEffectClipMaxZ %1").arg(double(z)));
}

void setModelEffectClipMaxZSceneTop() {
    logCall(QStringLiteral("setModelEffectClipMaxZSceneTop"));
}

void requestQmlDialog(QObject* context, const QString& name) {
    // Both values go in through a single arg call, so a dialog name that itself contains "%1"
    // stays plain text and is not filled in by a later substitution.
    logCall(QStringLiteral("requestQmlDialog %1 %2")
                .arg(context ? QLatin1String(context->metaObject()->className())
                             : QLatin1String("null"),
                     name));
}

} // namespace halverin_kernel

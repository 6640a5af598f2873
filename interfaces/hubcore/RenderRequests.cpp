// The host's drawing requests, logged.
#include "hubcore/RenderRequests.h"

#include "hubcore/CallLog.h"

namespace halverin_kernel {

void requestVisUpdate(bool pickToo) {
    logCall(QStringLiteral("requestVisUpdate %1").arg(pickToo));
}

void setModelEffectClipMaxZ(float z) {
    logCall(QStringLiteral("setModelEffectClipMaxZ %1").arg(double(z)));
}

void setModelEffectClipMaxZSceneTop() {
    logCall(QStringLiteral("setModelEffectClipMaxZSceneTop"));
}

void requestQmlDialog(QObject* context, const QString& name) {
    logCall(QStringLiteral("requestQmlDialog %1 %2")
                .arg(context ? QLatin1String(context->metaObject()->className())
                             : QLatin1String("null"),
                     name));
}

} // namespace halverin_kernel

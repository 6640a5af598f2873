// The host's call record.
#include "hubcore/CallLog.h"

namespace halverin_kernel {

namespace {
// A function-local static is built on first use, so a call logged during another file's static
// initialisation still finds a constructed list.
QStringList& calls() {
    static QStringList log;
    return log;
}
} // namespace

void logCall(const QString& call) {
    calls().append(call);
}

const QStringList& callLog() {
    return calls();
}

// An empty prefix matches every call.
QStringList callsStartingWith(const QString& prefix) {
    QStringList found;
    for (const QString& call : calls())
        if (call.startsWith(prefix))
            found.append(call);
    return found;
}

void clearCallLog() {
    calls().clear();
}

} // namespace halverin_kernel

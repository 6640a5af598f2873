#pragma once
// The host's record of every call the plug-ins make into it, in order, so
// that tests can see what reached the host.

#include <QString>
#include <QStringList>

namespace halverin_kernel {

void logCall(const QString& call);
const QStringList& callLog();
// The calls that begin with `prefix`, in order.
QStringList callsStartingWith(const QString& prefix);
void clearCallLog();

} // namespace halverin_kernel

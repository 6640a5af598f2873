#pragma once
// The host's per-user application data folder.

#include <QString>

namespace orbibase {

// The application data folder joined with `subPath`, created when missing.
QString getOrCreateAppDataLocation(const QString& subPath);

} // namespace orbibase

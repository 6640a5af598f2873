// The application data folder from Qt's standard locations.
#include "orbibase/AppDataLocation.h"

#include <QDir>
#include <QStandardPaths>

namespace orbibase {

QString getOrCreateAppDataLocation(const QString& subPath) {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!subPath.isEmpty())
        path += QLatin1Char('/') + subPath;
    QDir().mkpath(path);
    return path;
}

} // namespace orbibase

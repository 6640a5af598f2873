// A stream URL as messages show it: without a user name and password.
#include "lensfeed/ShownUrl.hpp"

#include <QUrl>

namespace Plyvex {

QString shown_url(const QString& url) {
    return QUrl(url).toDisplayString(QUrl::RemoveUserInfo);
}

} // namespace Plyvex

#pragma once

// A stream URL as messages show it: without a user name and password.

#include <QString>

namespace Plyvex {

// `url` with any user information dropped (cameras often take their password in the
// URL, and messages reach logs and the user's screen).
QString shown_url(const QString& url);

} // namespace Plyvex

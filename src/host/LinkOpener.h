#pragma once
// Hands outside links to the system browser or mail program.

#include <QUrl>

namespace host {

// Web, mail and telephone addresses only.
bool isExternalLink(const QUrl& url);

// Opens an external link with the system's handler; anything else is refused and logged.
// Returns whether the address was handed over.
bool openExternalLink(const QUrl& url);

} // namespace host

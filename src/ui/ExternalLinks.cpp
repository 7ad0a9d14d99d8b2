/*
 * Parses the address in strict mode and returns whatever the host link opener reports.
 */
#include "ui/ExternalLinks.h"

#include "host/LinkOpener.h"

#include <QUrl>

namespace ui {

bool ExternalLinks::open(const QString& address)
{
    return host::openExternalLink(QUrl(address, QUrl::StrictMode));
}

} // namespace ui

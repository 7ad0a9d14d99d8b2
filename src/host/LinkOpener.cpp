#include "host/LinkOpener.h"

#include <QDebug>
#include <QDesktopServices>

namespace host {

bool isExternalLink(const QUrl& url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    // A mail address may leave the recipient to the user when it carries a subject or a body.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty() || !url.query().isEmpty();
    if (scheme == QLatin1String("tel")) return !url.path().isEmpty();
    return false;
}

bool openExternalLink(const QUrl& url)
{
    if (!isExternalLink(url)) {
        qWarning().noquote() << "link opener: refused" << url.toDisplayString();
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qWarning().noquote() << "link opener: the system could not open" << url.toDisplayString();
        return false;
    }
    return true;
}

} // namespace host

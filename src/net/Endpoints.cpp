/*
 * Turns configured text into service base URLs and builds request addresses from them. Each
 * endpoint starts at its default and is overridden first by its environment variable, then by its
 * command-line option. Each value must pass parseBaseUrl or is ignored with a warning. serviceUrl
 * appends a fixed path and query to the chosen base.
 */
#include "net/Endpoints.h"

#include <QDebug>
#include <QProcessEnvironment>

#include <optional>

namespace net {

std::optional<QUrl> parseBaseUrl(const QString& text)
{
    // Surrounding whitespace is dropped, the scheme test ignores case, and a URL without a host is
    // refused.
    QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    // Query and fragment are cleared, leaving serviceUrl only the path to extend.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl defaultUpdateUrl()
{
    return QUrl(QStringLiteral(VELLORA_UPDATE_URL), QUrl::StrictMode);
}

namespace {

void applyOverride(QUrl& target, const QString& value, const char* origin)
{
    // A refused value leaves the target as it was, whether default or an earlier override.
    if (const auto url = parseBaseUrl(value))
        target = *url;
    else
        qWarning().noquote() << "Ignoring" << origin << "value that is not an http(s) URL:" << value;
}

// The value of "--name VALUE" or "--name=VALUE"; the last occurrence wins.
std::optional<QString> optionValue(const QStringList& args, const QString& name)
{
    std::optional<QString> value;
    const QString prefix = name + QLatin1Char('=');
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A bare name as the last argument has no value and is skipped; "--name=" yields an empty
        // value that parseBaseUrl later refuses. For "--eonet-url A --eonet-url=B" the result is
        // B.
        if (args[i] == name && i + 1 < args.size())
            value = args[++i];
        else if (args[i].startsWith(prefix))
            value = args[i].mid(prefix.size());
    }
    return value;
}

} // namespace

Endpoints Endpoints::fromEnvironmentAndArgs(const QStringList& args)
{
    Endpoints endpoints;
    const auto env = QProcessEnvironment::systemEnvironment();
    struct Source
    {
        QUrl& target;
        const char* envName;
        const char* option;
    };
    const Source sources[] = {
        {endpoints.usgs, "VELLORA_USGS_URL", "--usgs-url"},
        {endpoints.emsc, "VELLORA_EMSC_URL", "--emsc-url"},
        {endpoints.eonet, "VELLORA_EONET_URL", "--eonet-url"},
        {endpoints.update, "VELLORA_UPDATE_URL", "--update-url"},
    };
    for (const Source& s : sources) {
        const QString fromEnv = env.value(QString::fromLatin1(s.envName));
        // An empty or unset variable is passed over silently; the option is applied after it, so
        // the option wins.
        if (!fromEnv.isEmpty()) applyOverride(s.target, fromEnv, s.envName);
        if (const auto fromArgs = optionValue(args, QString::fromLatin1(s.option)))
            applyOverride(s.target, *fromArgs, s.option);
    }
    return endpoints;
}

QUrl serviceUrl(const QUrl& base, const QString& path, const QUrlQuery& query)
{
    QUrl url = base;
    QString basePath = base.path();
    // Trailing slashes go, so a base path ending in "/" followed by a path starting with "/" does
    // not give "//".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // An empty query clears any query the base carried.
    url.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

} // namespace net

#pragma once
// Where the outside services live. One configuration for the whole application: the defaults are
// the public services, and each base URL can be overridden from the environment or the command
// line so that tests and demos talk to a fake on 127.0.0.1. Only fixed paths and query keys are
// ever appended to a base URL (serviceUrl), never text that came from outside.

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace net {

inline constexpr const char* DEFAULT_USGS_URL = "https://earthquake.usgs.gov";
inline constexpr const char* DEFAULT_EMSC_URL = "https://www.seismicportal.eu";
inline constexpr const char* DEFAULT_EMSC_PAGE_URL = "https://www.emsc-csem.org";
inline constexpr const char* DEFAULT_EONET_URL = "https://eonet.gsfc.nasa.gov";

// The release manifest this build was configured with (CMake VELLORA_UPDATE_URL); empty when none.
QUrl defaultUpdateUrl();

struct Endpoints
{
    QUrl usgs{QString::fromLatin1(DEFAULT_USGS_URL)};
    QUrl emsc{QString::fromLatin1(DEFAULT_EMSC_URL)};
    QUrl emscPage{
        QString::fromLatin1(DEFAULT_EMSC_PAGE_URL)}; // event pages, stored with records, never fetched
    QUrl eonet{QString::fromLatin1(DEFAULT_EONET_URL)};
    QUrl update = defaultUpdateUrl(); // the updater's release manifest (a whole address, not a base)

    // Defaults, then VELLORA_USGS_URL / VELLORA_EMSC_URL / VELLORA_EONET_URL / VELLORA_UPDATE_URL,
    // then the options --usgs-url / --emsc-url / --eonet-url / --update-url (as "--opt VALUE" or
    // "--opt=VALUE"); the option wins.
    // A value that is not an http(s) URL with a host is ignored with a warning.
    static Endpoints fromEnvironmentAndArgs(const QStringList& args);
};

// The base URL's own path (if any) followed by `path`, with `query` in the order given.
QUrl serviceUrl(const QUrl& base, const QString& path, const QUrlQuery& query = {});

// The value accepted as a base URL: http(s) with a host, query and fragment removed.
std::optional<QUrl> parseBaseUrl(const QString& text);

} // namespace net

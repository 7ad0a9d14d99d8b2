#pragma once
// The two volcano sources: the embedded catalogue of significant eruptions (NOAA NCEI/WDS joined
// with the Smithsonian GVP volcano list) and the live NASA EONET volcano events. They meet by the
// GVP volcano number, which EONET carries inside its source links ("...?vn=357070").
//
// Catalogue block, a JSON object: `t` the type names; `v` the volcano rows
// [number, name, country, type index, last eruption year (negative = BCE) or null, lat, lon];
// `e` the eruption rows [year (negative = BCE), index of the volcano row in `v`, VEI or null,
// deaths or null].

#include "base/Result.h"
#include "net/HttpClient.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace layers {

inline const QString VOLCANO_CATALOGUE_PATH = QStringLiteral("/data/noaa-volcanoes.json");
inline const QString VOLCANO_EVENTS_PATH = QStringLiteral("/api/v3/categories/volcanoes");
inline constexpr int VOLCANO_EVENTS_LIMIT = 100;
inline constexpr int VOLCANO_EVENTS_TIMEOUT_MS = 15000;
inline constexpr qint64 VOLCANO_EVENTS_MAX_BYTES = qint64(8) * 1024 * 1024;

struct CatalogueVolcano
{
    qint64 number = 0;
    QString name;
    QString country;
    std::optional<QString> type;
    std::optional<int> lastEruption; // negative = BCE
    double lat = 0;
    double lon = 0;
};

struct CatalogueEruption
{
    int year = 0;            // negative = BCE
    std::size_t volcano = 0; // index into VolcanoCatalogue::volcanoes
    std::optional<int> vei;  // Volcanic Explosivity Index
    std::optional<qint64> deaths;
};

struct VolcanoCatalogue
{
    std::vector<CatalogueVolcano> volcanoes; // rows with a usable number and position, in file order
    std::size_t skippedRows = 0;
    std::vector<CatalogueEruption> eruptions; // in file order; rows naming no usable volcano are left out
    std::size_t skippedEruptions = 0;
};

base::Result<VolcanoCatalogue> parseVolcanoCatalogue(QByteArrayView json);

// The embedded catalogue, parsed on first use, or why it cannot be read (logged once).
const base::Result<VolcanoCatalogue>& embeddedVolcanoCatalogue();
// The same, a missing or broken block being an empty catalogue.
const VolcanoCatalogue& volcanoCatalogue();

// The volcano number of the first source link carrying a query parameter vn (after "?" or "&")
// followed by decimal digits.
std::optional<qint64> gvpNumberFromSources(std::span<const QString> sourceUrls);

struct VolcanoEvent
{
    QString title;
    double lat = 0;
    double lon = 0;
    std::optional<qint64> dateMs; // of the last geometry entry
    QString link;                 // the first source's http(s) address, or empty
    std::optional<qint64> gvpNumber;
};

struct VolcanoEvents
{
    std::vector<VolcanoEvent> events;
    std::size_t skipped = 0; // events without a geometry or coordinates
};
// The events, or why there are none.
using VolcanoEventsResult = base::Result<VolcanoEvents>;

// An EONET category answer: `events` (missing = none), each placed by its last geometry entry.
VolcanoEventsResult parseVolcanoEvents(QByteArrayView json);

QUrl volcanoEventsUrl(const QUrl& eonetBase);

// Asks the EONET service; the handler gets the events or the reason there are none.
void fetchVolcanoEvents(net::HttpClient& http, const QUrl& eonetBase,
                        std::function<void(const VolcanoEventsResult&)> onDone,
                        int timeoutMs = VOLCANO_EVENTS_TIMEOUT_MS);

} // namespace layers

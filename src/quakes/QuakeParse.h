#pragma once
// Reading the services' answers (simdjson On-Demand). Nothing in a body is trusted: a body that
// is not a JSON object, a `features` member that is not an array, or a broken document fails the
// whole parse with a reason; a single unusable feature is skipped and counted.

#include "quakes/QuakeRecord.h"

#include <QByteArrayView>
#include <QUrl>

#include <optional>
#include <vector>

namespace quakes {

struct ParseResult
{
    std::vector<QuakeRecord> records;
    qsizetype skipped = 0; // features dropped for missing or unusable members
    QString error;         // empty on success
    bool ok() const { return error.isEmpty(); }
};

// A USGS GeoJSON FeatureCollection; a missing `features` member is an empty list. A feature
// needs finite numeric longitude and latitude in range; other members that are missing, of the
// wrong type or not finite are left empty.
// A body with at least 64 bytes of its own spare capacity after its end (HttpClient's bodies
// have them) is read where it is; any other is first copied into a padded buffer.
ParseResult parseUsgsFeatures(const QByteArray& body);

// The members of one EMSC feature's `properties` that are read, as found in the body.
struct EmscFeature
{
    std::optional<QString> time; // ISO 8601 text
    std::optional<double> mag;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> depth;
    std::optional<QString> flynnRegion;
    std::optional<QString> sourceId;
    std::optional<QString> lastupdate;
};

// The EMSC feature as a QuakeRecord, or nothing when its time, magnitude, latitude or longitude
// is not a finite number. `emscPageBase` is where the event pages live.
std::optional<QuakeRecord> emscFeatureToUsgsShape(const EmscFeature& feature, const QUrl& emscPageBase);

// An EMSC JSON FeatureCollection, each feature reshaped; discarded features count as skipped.
ParseResult parseEmscFeatures(const QByteArray& body, const QUrl& emscPageBase);

// "YYYY-MM-DDTHH:MM:SS[.fff…][Z|±HH:MM]" (or a blank instead of T) as UTC epoch ms; a time
// without an offset is read as UTC.
std::optional<qint64> parseIsoDateTimeMs(QStringView text);

} // namespace quakes

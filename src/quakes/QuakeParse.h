#pragma once
// Reading the services' answers (simdjson On-Demand). Nothing in a body is trusted: a body that
// is not a JSON object, a `features` member that is not an array, or a broken document fails the
// whole parse with a reason; a single unusable feature is skipped and counted by why.

#include "quakes/QuakeRecord.h"

#include <QByteArrayView>
#include <QUrl>

#include <array>
#include <optional>
#include <vector>

namespace quakes {

// Why a feature was skipped: the first check it failed, in the order the readers check.
enum class SkipReason {
    NotAnObject,  // an element of `features` that is not an object
    NoGeometry,   // USGS: no `geometry` object, or one without `coordinates`
    NoProperties, // EMSC: no `properties` object
    BadTime,      // EMSC: a time that is missing or does not read
    NoMagnitude,  // EMSC: a magnitude that is missing or not a finite number
    BadPosition,  // longitude and latitude that are missing, not finite numbers or out of range
};
inline constexpr std::size_t SKIP_REASON_COUNT = 6;

// The reason as the developer log says it: "not an object", "without a geometry", ...
QString skipReasonText(SkipReason reason);

struct ParseResult
{
    std::vector<QuakeRecord> records;
    qsizetype skipped = 0; // features dropped for missing or unusable members, all reasons
    std::array<qsizetype, SKIP_REASON_COUNT> skippedFor{}; // the same, by SkipReason
    QString error;                                         // empty on success
    bool ok() const { return error.isEmpty(); }
    qsizetype skippedBecause(SkipReason reason) const { return skippedFor[std::size_t(reason)]; }
    void skip(SkipReason reason)
    {
        ++skipped;
        ++skippedFor[std::size_t(reason)];
    }
};

// One developer-log line per reason features were skipped for, with its count:
// "USGS: 2 features skipped: not an object". Nothing when none were.
void logSkippedFeatures(const char* service, const ParseResult& result);

// A USGS GeoJSON FeatureCollection; a missing `features` member is an empty list. A root that is
// itself a Feature (the answer to an event-id query) is read as a list of that one feature. A
// feature needs finite numeric longitude and latitude in range; other members that are missing,
// of the wrong type or not finite are left empty.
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
// Why emscFeatureToUsgsShape gives nothing for the feature; nothing when it gives a record.
std::optional<SkipReason> emscSkipReason(const EmscFeature& feature);

// An EMSC JSON FeatureCollection (or a single Feature), each feature reshaped; discarded features
// count as skipped.
ParseResult parseEmscFeatures(const QByteArray& body, const QUrl& emscPageBase);

// "YYYY-MM-DDTHH:MM:SS[.fff…][Z|±HH:MM]" (or a blank instead of T) as UTC epoch ms; a time
// without an offset is read as UTC. A leap second (second 60) is read only where one can be: at
// 23:59:60 UTC, the end of a UTC day, and is read as the last millisecond of that day (epoch time
// has no leap seconds), so the instant stays in its day and its year. Second 60 anywhere else is
// refused, and so is any time whose UTC instant falls outside the years 1 to 9999, which
// isoDateTimeUTC could not write back as a time this reader reads.
std::optional<qint64> parseIsoDateTimeMs(QStringView text);

} // namespace quakes

#pragma once
// QuakeRecord: the one shape in which every earthquake travels through the system, whatever its
// source. It keeps only the fields anything reads. Records are immutable once built; arrays of
// them are shared by reference as FeatureList. Its texts live in stores shared by the records of
// one parse (RecordText.h).

#include "quakes/RecordText.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace quakes {

struct QuakeRecord
{
    RecordText id;                   // USGS event id, or "emsc:" + the EMSC source id
    std::optional<double> mag;       // null or missing in some records
    RecordText place;                // may be empty
    std::optional<qint64> timeMs;    // origin time, UTC epoch milliseconds
    std::optional<qint64> updatedMs; // supplemental records only
    RecordText url;                  // the event's page at its catalogue; empty when null
    RecordText source;               // "EMSC" for supplemental records, else empty
    double lon = 0.0;                // degrees, required
    double lat = 0.0;                // degrees, required
    std::optional<double> depthKm;   // positive downward; may be missing
};

// Every reader takes a missing magnitude, time or depth as 0.
inline double magOrZero(const QuakeRecord& r)
{
    return r.mag.value_or(0.0);
}
inline qint64 timeOrZero(const QuakeRecord& r)
{
    return r.timeMs.value_or(0);
}
inline double depthOrZero(const QuakeRecord& r)
{
    return r.depthKm.value_or(0.0);
}

using FeatureList = std::shared_ptr<const std::vector<QuakeRecord>>;

FeatureList makeFeatureList(std::vector<QuakeRecord> records);

// Moves the texts of `records` into one new store (for records whose texts were made one by one).
void packTexts(std::vector<QuakeRecord>& records);
// A shared empty list, so that a FeatureList is never null.
FeatureList emptyFeatureList();

} // namespace quakes

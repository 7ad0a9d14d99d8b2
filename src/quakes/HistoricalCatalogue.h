#pragma once
// The built-in catalogue of the 200 strongest earthquakes since 1900 (the USGS ComCat event search
// as it stood on 2023-09-22, magnitude 6.5 and above, ordered by magnitude), shown without any
// network. The About panel states that date.
//
// Block: a JSON object whose member `v` is an array of rows, strongest first, each
// [origin time in UTC epoch ms (negative before 1970), latitude, longitude, depth in km or null,
// magnitude, place]. A row becomes a QuakeRecord with only the position, magnitude, place and time.

#include "base/Result.h"
#include "quakes/QuakeRecord.h"

#include <QByteArrayView>
#include <QString>

namespace quakes {

inline const QString HISTORICAL_CATALOGUE_PATH = QStringLiteral("/data/historical-quakes.json");

struct HistoricalQuakes
{
    std::vector<QuakeRecord> records; // in catalogue order, never re-sorted
    qsizetype skipped = 0;            // rows with a missing or unusable value
};
// The catalogue, or why it cannot be read.
using HistoricalCatalogue = base::Result<HistoricalQuakes>;

// A missing `v` is an empty catalogue. A row needs six values: a finite time, a latitude and a
// longitude in range, a depth that is a number or null (null: at the surface), a magnitude and a
// place text; any other row is skipped and counted, so no event is shown at a wrong place.
HistoricalCatalogue parseHistoricalCatalogue(QByteArrayView json);

} // namespace quakes

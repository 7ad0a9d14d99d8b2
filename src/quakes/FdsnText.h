#pragma once
// The FDSN event service's text format (format=text): one event a line, fields separated by '|',
// after a header line naming the columns:
//   #EventID|Time|Latitude|Longitude|Depth/km|Author|Catalog|Contributor|ContributorID|MagType|
//   Magnitude|MagAuthor|EventLocationName
// (one line; some providers add EventType, a few leave out the '#'). Columns are found by the
// header's names, so a provider's order or extra columns do not matter; without a header the
// standard order is taken. Other lines starting with '#' are comments.
// Empty fields are missing values. A line with another number of fields than the header, or
// without a usable time, latitude or longitude, or with a magnitude or depth that is not a number,
// is skipped and counted. A header without Time, Latitude or Longitude is refused with its line.

#include "quakes/QuakeParse.h"
#include "quakes/QuakeRecord.h"

#include <QByteArrayView>

#include <span>

namespace quakes {

ParseResult parseFdsnText(QByteArrayView text);

// The standard header and one line per record (id, time, position, depth, magnitude, place); a
// '|' or line break inside a place is written as a blank, since the format cannot carry it.
QByteArray writeFdsnText(std::span<const QuakeRecord> records);

} // namespace quakes

#pragma once
// Earthquake catalogues as CSV: the column set of the USGS ComCat search answer (format=csv)
//   time,latitude,longitude,depth,mag,magType,nst,gap,dmin,rms,net,id,updated,place,type,
//   horizontalError,depthError,magError,magNst,status,locationSource,magSource
// and any other CSV whose header names time, latitude, longitude, depth and magnitude columns
// (names matched without case, with their common variants: lat, lon, depth_km, magnitude, ...;
// id, place and updated columns are read when present). Fields follow RFC 4180: a quoted field may
// hold commas, doubled quotes and line breaks.
//
// A header without one of the five columns is refused, naming the column and the header line; so
// is a quoted field that is never closed. A row with another number of fields than the header, an
// unreadable time, latitude or longitude, or a depth or magnitude that is not a number, is skipped
// and counted; an empty depth or magnitude is missing.

#include "quakes/QuakeParse.h"
#include "quakes/QuakeRecord.h"

#include <QByteArrayView>

#include <span>

namespace quakes {

ParseResult parseCatalogueCsv(QByteArrayView text);

// The ComCat columns, one row per record: time, position, depth, mag, id, updated and place; the
// other columns are left empty (type is "earthquake").
QByteArray writeCatalogueCsv(std::span<const QuakeRecord> records);

} // namespace quakes

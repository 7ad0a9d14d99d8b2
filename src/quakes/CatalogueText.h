#pragma once
// Numbers, times and texts as the catalogue file formats write them (QuakeMl, FdsnText,
// CsvCatalogue, GeoJsonWrite). Every writer puts a number as the shortest decimal text that reads
// back as the same double and a time as ISO 8601 UTC with milliseconds, so that a file written here
// and read back gives the same records; every reader takes only finite numbers and valid times.

#include "quakes/QuakeRecord.h"
#include "quakes/RecordText.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string_view>

namespace quakes::catalogue {

// `text` without the blanks (spaces, tabs, CR, LF) at either end.
std::string_view trimmed(std::string_view text);

// A finite decimal number ("12.5", "-3", "1.2e3", blanks around allowed); nothing for empty or
// other text.
std::optional<double> readNumber(std::string_view text);
// An optional number field: empty text leaves `out` missing; false for text that is not a number.
bool readOptionalNumber(std::string_view text, OptionalNumber<double>& out);

// An ISO 8601 date and time ("2024-01-05T09:30:00.123Z", a blank for the T, no offset: UTC) as
// UTC epoch ms; nothing for other text.
std::optional<qint64> readTimeMs(std::string_view text);

// A depth given in metres (QuakeML) as kilometres. Plain decimal text is shifted by three places
// as text, so that the kilometres written by appendKmAsMetres come back as the same double.
std::optional<double> readMetresAsKm(std::string_view text);

// The shortest plain decimal text ("10.25", "-3", "0.0001") that reads back as `value`.
void appendNumber(QByteArray& out, double value);
// `km` in metres, as the decimal text of appendNumber(km) with its point moved three places.
void appendKmAsMetres(QByteArray& out, double km);
// "2024-01-05T09:30:00.123Z"; without the Z when `zone` is false (FDSN text writes times so).
void appendTimeMs(QByteArray& out, qint64 epochMs, bool zone = true);

// Adds `utf8` to the store; text that is not valid UTF-8 has its broken sequences replaced (U+FFFD),
// so every text in a store is valid UTF-8 whatever the file held.
TextSpan addText(TextStoreWriter& texts, std::string_view utf8);

// Longitude and latitude as every record needs them: finite and within ±180 and ±90 degrees.
bool isPosition(std::optional<double> lon, std::optional<double> lat);

} // namespace quakes::catalogue

#pragma once
// Traditional Chinese characters of place names and their simplified forms, so that a search for
// 東京 finds 东京 and the other way round. A compact table of the characters common in place names
// (cities, provinces, countries, seas and their transcriptions), written for this project; a
// character it does not hold is left as it is.

#include <QChar>

namespace places {

// The simplified form of a traditional character of the table, else c itself.
QChar simplifiedVariant(QChar c);

} // namespace places

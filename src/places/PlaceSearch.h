#pragma once
// Place search: what the user types is folded the way every name was (case with Turkish rules,
// accents removed, traditional Chinese as simplified), matched against every name in every language and
// ranked; a chosen entry is framed by a circle of the radius it deserves.

#include "places/Gazetteer.h"

#include <vector>

namespace places {

inline constexpr int SEARCH_MAX_HITS = 12;

// Lower case with Turkish rules (İ → i, I → ı), ı → i, then canonical decomposition with the
// combining marks U+0300..U+036F removed: "İstanbul", "ISTANBUL" and "istanbul" all give
// "istanbul", "Zürich" gives "zurich"; traditional Chinese characters take their simplified form
// (東京 gives 东京).
QString searchNorm(const QString& text);

// How well a folded key matches the folded query q: 4 equal, 3 prefix, 2 a later word (after a
// blank or a hyphen) starts with q, 1 q of at least 3 characters anywhere, 0 none.
int matchScore(const QString& key, const QString& q);

// Up to `limit` indices into gazetteer.all: best score first, then largest population (countries
// count as infinitely populous), file order among equals. A blank query finds nothing.
std::vector<int> searchPlaces(const Gazetteer& gazetteer, const QString& query, int limit = SEARCH_MAX_HITS);

// The circle a flight to the entry frames, in km: a country's bounding box (half its larger
// extent, 80 to 3000 km); 60 km for a town of more than a million, else 30 km.
double goToPlaceRadiusKm(const PlaceEntry& entry);

} // namespace places

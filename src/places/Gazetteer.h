#pragma once
// The gazetteer: the world's countries and about 7,300 populated places with their names in the
// interface languages, read from the embedded data/places.json.
//
// File shape: { "langs": [8 codes], "countries": [[labelLon, labelLat, [w, s, e, n], names]...],
// "places": [[lon, lat, population, countryIndex, names]...] }. A names array holds one element per
// language; 0, or a missing trailing element, means "same as English". Population −99 is unknown.

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace places {

inline constexpr const char* PLACES_PATH = "/data/places.json";
inline constexpr double UNKNOWN_POPULATION = -99;
// The interface speaks eight languages; a file with far more is not one of ours.
inline constexpr qsizetype MAX_GAZETTEER_LANGS = 64;

struct PlaceEntry
{
    QStringList names;         // by the gazetteer's langs (trailing ones may be missing); an empty
                               // or missing name is the English one
    std::vector<QString> keys; // every distinct name folded by searchNorm
    double lon = 0;
    double lat = 0;
    double pop = 0; // infinity for a country, −99 unknown
    bool country = false;
    std::array<double, 4> bbox{}; // countries: west, south, east, north
    int ci = -1;                  // places: index of the country, −1 for none
};

struct Gazetteer
{
    QStringList langs;
    int countryCount = 0;        // all[0, countryCount) are the countries
    std::vector<PlaceEntry> all; // countries, then places, in file order
    int skipped = 0;             // entries that could not be read
};

// The gazetteer, or why the body is none.
using GazetteerParse = base::Result<Gazetteer>;

// Never throws. A body that is not the object above is an error; an entry of the wrong shape is
// skipped (and counted); a names array without an English name falls back to its first name.
GazetteerParse parseGazetteer(const QByteArray& body);

// The entry's name in `lang`, or the English one.
QString placeName(const Gazetteer& gazetteer, const PlaceEntry& entry, const QString& lang);

} // namespace places

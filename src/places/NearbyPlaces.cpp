/*
 * Ranks the towns round a centre, picks the nearest country label point for the place labels, and
 * turns a result into label text. nearbyPlaces fills the caller's NearbyCache and returns that
 * cache's own list, so the reference stays valid only until a call with a different key refills
 * it.
 */
#include "places/NearbyPlaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace places {

namespace {

constexpr double DEG = std::numbers::pi / 180;

double roundTo2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

double kmBetween(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * DEG;
    const double dLon = (lon2 - lon1) * DEG;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLon / 2);
    const double a = s1 * s1 + std::cos(lat1 * DEG) * std::cos(lat2 * DEG) * s2 * s2;
    // The diameter stands in for 2R in 2R·asin(√a); min(1, …) keeps rounding from taking asin out
    // of its domain.
    return EARTH_DIAMETER_KM * std::asin(std::min(1.0, std::sqrt(a)));
}

const std::vector<NearbyPlace>& nearbyPlaces(const Gazetteer& gazetteer, double lat, double lon,
                                             double radiusKm, bool withDistance, NearbyCache& cache)
{
    // Hundredths of a degree, about 1 km, so small drifts of the centre reuse the last list.
    const NearbyCache::Key key{roundTo2(lat), roundTo2(lon), radiusKm, withDistance};
    if (cache.key == key) return cache.list;
    cache.key = key;
    std::vector<NearbyPlace>& list = cache.list;
    list.clear();

    // A degree of latitude is about 111 km, so a town more than radius/100 degrees away in
    // latitude already lies past the radius.
    const double band = radiusKm / 100; // degrees: a cheap test before the distance
    const double falloff = 0.25 * radiusKm;
    for (std::size_t i = std::size_t(gazetteer.countryCount); i < gazetteer.all.size(); ++i) {
        const PlaceEntry& e = gazetteer.all[i];
        if (std::abs(e.lat - lat) > band) continue;
        const double km = kmBetween(lat, lon, e.lat, e.lon);
        if (km > radiusKm) continue;
        // A radius of 400 km gives a 100 km falloff: a town at 100 km scores pop / 4, and one at
        // 300 km scores pop / 16.
        const double spread = 1 + km / falloff;
        list.push_back({int(i), km, e.pop / (spread * spread), false, false});
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const NearbyPlace& a, const NearbyPlace& b) { return a.score > b.score; });
    if (list.size() > std::size_t(PLACE_CANDIDATES)) list.resize(std::size_t(PLACE_CANDIDATES));
    if (withDistance && !list.empty()) {
        auto nearest = std::min_element(
            list.begin(), list.end(), [](const NearbyPlace& a, const NearbyPlace& b) { return a.km < b.km; });
        nearest->near = true;
    }

    int country = -1;
    // Shrinks to each closer country; with <= a later country at the same distance wins. The
    // country is put first in the list, with score 0.
    double countryKm = COUNTRY_REACH_FACTOR * radiusKm;
    for (int i = 0; i < gazetteer.countryCount; ++i) {
        const PlaceEntry& e = gazetteer.all[std::size_t(i)];
        const double km = kmBetween(lat, lon, e.lat, e.lon);
        if (km <= countryKm) {
            countryKm = km;
            country = i;
        }
    }
    if (country >= 0) list.insert(list.begin(), NearbyPlace{country, countryKm, 0, false, true});
    return list;
}

QString placeText(const Gazetteer& gazetteer, const NearbyPlace& place, const QString& lang,
                  const DistanceText& distance)
{
    const QString name = placeName(gazetteer, gazetteer.all[std::size_t(place.entry)], lang);
    if (!place.near) return name;
    return name + QStringLiteral(" · ") +
           (distance ? distance(place.km) : QString::number(std::lround(place.km)) + QStringLiteral(" km"));
}

} // namespace places

#pragma once
// The towns near a point, biggest and nearest first, with the country whose label point is
// nearest: what the place labels write around a selected quake or the middle of the view.

#include "places/Gazetteer.h"

#include <functional>
#include <optional>
#include <vector>

namespace places {

inline constexpr int PLACE_MAX = 6;
inline constexpr int PLACE_CANDIDATES = 2 * PLACE_MAX;
inline constexpr double EARTH_DIAMETER_KM = 12742;
inline constexpr double COUNTRY_REACH_FACTOR = 1.6;

// Great-circle distance in km (haversine).
double kmBetween(double lat1, double lon1, double lat2, double lon2);

struct NearbyPlace
{
    int entry = -1; // index into gazetteer.all
    double km = 0;  // from the centre
    double score = 0;
    bool near = false;    // the nearest town to a selected quake: its label carries the distance
    bool country = false; // the country entry, first in the list
};

// The last query and its answer: the centre rounded to two decimals, the reach and whether
// distances were wanted. The list is recomputed only when one of them changes.
struct NearbyCache
{
    struct Key
    {
        double lat = 0, lon = 0;
        double radiusKm = 0;
        bool withDistance = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> key;
    std::vector<NearbyPlace> list;
};

// The country whose label point is nearest the centre within COUNTRY_REACH_FACTOR × radius (if
// any), then up to PLACE_CANDIDATES towns within radius, by population / (1 + km / (radius / 4))²;
// with `withDistance` the nearest of the kept towns is marked `near`. `cache` may be null.
const std::vector<NearbyPlace>& nearbyPlaces(const Gazetteer& gazetteer, double lat, double lon,
                                             double radiusKm, bool withDistance, NearbyCache& cache);

// How a distance in km is written in the interface language ("12 км"); empty: "12 km".
using DistanceText = std::function<QString(double km)>;

// The label's text: the name in `lang`; the `near` town adds " · " and its distance in whole km.
QString placeText(const Gazetteer& gazetteer, const NearbyPlace& place, const QString& lang,
                  const DistanceText& distance = {});

} // namespace places

#include "quakes/QuakeMerge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quakes {

double quakeDistanceKm(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double toRad = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double sinLat = std::sin(dLat / 2.0);
    const double sinLon = std::sin(dLon / 2.0);
    const double s = sinLat * sinLat + std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * sinLon * sinLon;
    return 12742.0 * std::asin(std::sqrt(std::clamp(s, 0.0, 1.0)));
}

std::vector<QuakeRecord> dedupeMergedQuakes(const std::vector<QuakeRecord>& primary,
                                            const std::vector<QuakeRecord>& secondary)
{
    // Sort indices rather than records: only the times and positions are needed for the search.
    struct Key
    {
        qint64 timeMs;
        double lon, lat;
    };
    std::vector<Key> sorted;
    sorted.reserve(primary.size());
    for (const QuakeRecord& r : primary)
        sorted.push_back({timeOrZero(r), r.lon, r.lat});
    std::sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) { return a.timeMs < b.timeMs; });

    std::vector<QuakeRecord> merged;
    merged.reserve(primary.size() + secondary.size());
    merged.insert(merged.end(), primary.begin(), primary.end());
    for (const QuakeRecord& s : secondary) {
        const qint64 t = timeOrZero(s);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), t - DUP_TIME_WINDOW_MS,
                                   [](const Key& k, qint64 value) { return k.timeMs < value; });
        bool duplicate = false;
        for (; it != sorted.end() && it->timeMs <= t + DUP_TIME_WINDOW_MS; ++it) {
            if (quakeDistanceKm(it->lon, it->lat, s.lon, s.lat) <= DUP_DISTANCE_KM) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) merged.push_back(s);
    }
    return merged;
}

} // namespace quakes

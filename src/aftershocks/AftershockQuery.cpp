/*
 * Decides which quakes may start a replay and derives the search window and radius from the
 * mainshock. It then fetches the sequence: the radius and times from aftershockWindow go into the
 * USGS query URL that fetchAftershocks requests, and a successful result is passed on ordered by
 * event time.
 */
#include "aftershocks/AftershockQuery.h"

#include "quakes/Feeds.h"
#include "quakes/QuakeFetch.h"

#include <algorithm>
#include <cmath>

namespace aftershocks {

bool aftershockEligible(const quakes::QuakeRecord& quake, qint64 nowMs)
{
    // Both magnitude and time must be present; a quake two hours old or younger is refused.
    return quake.mag && std::isfinite(*quake.mag) && *quake.mag >= AFTERSHOCK_MIN_MAG && quake.timeMs &&
           *quake.timeMs < nowMs - AFTERSHOCK_MIN_AGE_MS;
}

int aftershockRadiusKm(double mag)
{
    if (!std::isfinite(mag)) return AFTERSHOCK_MIN_RADIUS_KM;
    // Examples: mag 7 gives 2 × 10^1.7 ≈ 100 km. Mag 5.5 gives about 17.8 km, clamped up to 50.
    // Mag 9 gives about 1002 km, clamped down to 800.
    const double km = 2 * std::pow(10.0, 0.5 * mag - 1.8);
    return int(
        std::lround(std::clamp(km, double(AFTERSHOCK_MIN_RADIUS_KM), double(AFTERSHOCK_MAX_RADIUS_KM))));
}

AftershockWindow aftershockWindow(const quakes::QuakeRecord& mainshock, qint64 nowMs)
{
    AftershockWindow window;
    window.mainMs = quakes::timeOrZero(mainshock);
    window.startMs = window.mainMs - AFTERSHOCK_LEAD_MS;
    // For a mainshock ten days old the window ends now. For one older than thirty days it ends
    // thirty days after the mainshock.
    window.endMs = std::min(nowMs, window.mainMs + AFTERSHOCK_DAYS * DAY_MS);
    window.radiusKm = aftershockRadiusKm(quakes::magOrZero(mainshock));
    return window;
}

void fetchAftershocks(quakes::QuakeData& data, const quakes::QuakeRecord& mainshock,
                      const AftershockWindow& window, quakes::FetchCallback onDone)
{
    const QUrl url = quakes::usgsAftershockQueryUrl(data.endpoints.usgs, mainshock.lat, mainshock.lon,
                                                    window.radiusKm, window.startMs, window.endMs,
                                                    AFTERSHOCK_FETCH_MIN_MAG, AFTERSHOCK_RESULT_LIMIT);
    quakes::fetchUsgsFeatures(data, url, [onDone = std::move(onDone)](const quakes::FetchResult& result) {
        // A failed fetch reaches the caller unchanged.
        if (!result.ok()) return onDone(result);
        std::vector<quakes::QuakeRecord> sorted(*result.features);
        // The stable sort keeps the feed's order among events with equal times; events without a
        // time sort first as time 0.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const quakes::QuakeRecord& a, const quakes::QuakeRecord& b) {
                             return quakes::timeOrZero(a) < quakes::timeOrZero(b);
                         });
        onDone(quakes::FetchResult{quakes::makeFeatureList(std::move(sorted)), {}});
    });
}

} // namespace aftershocks

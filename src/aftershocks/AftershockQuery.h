#pragma once
// Which quakes offer an aftershock replay, how far round the epicentre the sequence is looked for,
// and the one fetch of a sequence from the USGS event service.

#include "quakes/QuakeData.h"

#include <QtGlobal>

namespace aftershocks {

inline constexpr double AFTERSHOCK_MIN_MAG = 5.5;
inline constexpr qint64 AFTERSHOCK_MIN_AGE_MS = 2 * 3600 * 1000;
inline constexpr int AFTERSHOCK_DAYS = 30;
inline constexpr qint64 AFTERSHOCK_PLAY_MS = 15000;
inline constexpr double AFTERSHOCK_FETCH_MIN_MAG = 2.5;
inline constexpr qint64 DAY_MS = 86400000;
// The window opens this long before the mainshock; events up to this long after it always show.
inline constexpr qint64 AFTERSHOCK_LEAD_MS = 60000;
inline constexpr qint64 AFTERSHOCK_FRESH_MS = DAY_MS / 2;
inline constexpr int AFTERSHOCK_MIN_RADIUS_KM = 50;
inline constexpr int AFTERSHOCK_MAX_RADIUS_KM = 800;
inline constexpr int AFTERSHOCK_RESULT_LIMIT = 20000;

// A quake offers a replay when it has a magnitude of at least AFTERSHOCK_MIN_MAG and a time more
// than two hours before nowMs.
bool aftershockEligible(const quakes::QuakeRecord& quake, qint64 nowMs);

// The zone radius in whole km: about twice the rupture length of the magnitude,
// round(clamp(2 × 10^(0.5 × mag − 1.8), 50, 800)).
int aftershockRadiusKm(double mag);

// The window of a sequence: from the lead-in before the mainshock to AFTERSHOCK_DAYS after it,
// or now when that is sooner.
struct AftershockWindow
{
    qint64 mainMs = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    int radiusKm = 0;
};
AftershockWindow aftershockWindow(const quakes::QuakeRecord& mainshock, qint64 nowMs);

// The sequence's events within the zone and window, sorted by time ascending; a missing
// `features` member is an empty sequence. Fails on a network error, an error status or a body
// that cannot be read.
void fetchAftershocks(quakes::QuakeData& data, const quakes::QuakeRecord& mainshock,
                      const AftershockWindow& window, quakes::FetchCallback onDone);

} // namespace aftershocks

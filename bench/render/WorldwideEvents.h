#pragma once
// Synthetic worldwide events for the marker benchmarks: uniform over the sphere's latitudes and
// longitudes, mostly shallow, magnitudes up to 7, a month old except the first `freshCount`, which
// are an hour old at NOW_MS.

#include "quakes/QuakeRecord.h"

#include <QRandomGenerator>
#include <QString>

namespace benchdata {

inline constexpr qint64 NOW_MS = 1'704'974'220'000;

inline quakes::FeatureList worldwideEvents(int n, int freshCount = 0)
{
    QRandomGenerator random(42);
    std::vector<quakes::QuakeRecord> events;
    events.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        quakes::QuakeRecord r;
        r.setId(QStringLiteral("us%1").arg(i));
        r.lat = random.bounded(180.0) - 90;
        r.lon = random.bounded(360.0) - 180;
        r.depthKm = random.bounded(1.0) < 0.8 ? random.bounded(70.0) : random.bounded(700.0);
        r.mag = random.bounded(7.0);
        r.timeMs = i < freshCount ? NOW_MS - 3'600'000 : NOW_MS - 30LL * 86'400'000;
        r.setPlace(QStringLiteral("12 km NNE of Somewhere, CA"));
        events.push_back(std::move(r));
    }
    return quakes::makeFeatureList(std::move(events));
}

} // namespace benchdata

/*
 * Builds QuakeRecords with fixed defaults and wraps a QuakeVisuals plus its build context, so each
 * test can push a list of events through buildQuakes against a fixed clock rather than the real
 * time. The id counter inside quake is static, so ids stay distinct across every call in the test
 * process.
 */
#pragma once
// Small helpers shared by the render tests: events in the shape the parsers produce.
#include "render/QuakeVisuals.h"

#include <optional>

namespace rendertest {

inline constexpr qint64 NOW_MS = 1'704'974'220'000; // 2024-01-11 11:57 UTC
inline constexpr qint64 HOUR_MS = 3'600'000;

inline quakes::QuakeRecord quake(double lat, double lon, std::optional<double> depthKm,
                                 std::optional<double> mag,
                                 std::optional<qint64> timeMs = NOW_MS - 72 * HOUR_MS, QString place = {})
{
    quakes::QuakeRecord r;
    // Shared by all calls, so two events never share an id even when built in different tests.
    static int serial = 0;
    r.setId(QStringLiteral("us%1").arg(++serial));
    r.lat = lat;
    r.lon = lon;
    r.depthKm = depthKm;
    r.mag = mag;
    r.timeMs = timeMs;
    r.setPlace(place);
    return r;
}

struct Visuals
{
    render::QuakeVisuals quakes;
    render::QuakeBuildContext ctx;
    Visuals()
    {
        render::initQuakeVisuals(quakes, gfx::makeGroup("quakeGroup"), gfx::makeGroup("pulseGroup"), false);
        // Freshness is measured from NOW_MS, so results do not depend on when the tests run.
        ctx.wallNowMs = NOW_MS;
    }
    quakes::FeatureList build(std::vector<quakes::QuakeRecord> events)
    {
        return render::buildQuakes(quakes, ctx, quakes::makeFeatureList(std::move(events)));
    }
};

} // namespace rendertest

/*
 * Checks the mapping from latitude, longitude and depth to scene coordinates on a globe of radius
 * 5, in both the exaggerated mode and the real mode. setDepthScaleMode switches a DepthScale, runs
 * the rebuild hooks in a fixed order and reports whether anything changed. The tests also cover
 * the surface lift, the inverse from a direction back to latitude and longitude, the mode names,
 * and the core shells, whose radius and opacity follow the mode and the flat morph.
 */
#include "geo/DepthScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace geo;

namespace {

void expectNear(const QVector3D& got, double x, double y, double z, double tol = 1e-5)
{
    EXPECT_NEAR(got.x(), x, tol);
    EXPECT_NEAR(got.y(), y, tol);
    EXPECT_NEAR(got.z(), z, tol);
}

// A default DepthScale is exaggerated; switching it with empty hooks gives the real scale without
// running anything.
DepthScale realScale()
{
    DepthScale s;
    setDepthScaleMode(s, DepthScaleMode::Real, {});
    return s;
}

} // namespace

TEST(DepthMapping, AxesOfTheSceneFrame)
{
    const DepthScale s;
    // Longitude 0 points along +x, −90 along +z and +90 along −z; the poles lie on ±y whatever the
    // longitude.
    expectNear(latLonDepthToVector3(s, 0, 0, 0), 5, 0, 0);
    expectNear(latLonDepthToVector3(s, 0, -90, 0), 0, 0, 5);
    expectNear(latLonDepthToVector3(s, 0, 90, 0), 0, 0, -5);
    expectNear(latLonDepthToVector3(s, 0, 180, 0), -5, 0, 0);
    for (double lon : {-180.0, -37.0, 0.0, 123.0})
        expectNear(latLonDepthToVector3(s, 90, lon, 0), 0, 5, 0);
    expectNear(latLonDepthToVector3(s, -90, 10, 0), 0, -5, 0);
}

TEST(DepthMapping, DepthsInBothModes)
{
    struct Case
    {
        double depthKm;
        double exaggerated;
        double real;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exaggerated depth is linear down to radius 2.25 at 700 km, so 350 km gives 5 − 350 × 2.75 /
    // 700 = 3.625. Real depth is true to scale: 700 km gives 5 × (1 − 700/6371) ≈ 4.450636.
    const std::vector<Case> cases = {
        {0, 5, 5},
        {-2, 5, 5},  // above sea level: drawn on the surface
        {nan, 5, 5}, // missing depth counts as the surface
        {350, 3.625, 5 - 350.0 * 5 / 6371},
        {700, 2.25, 4.450636},
        {1000, 2.25, 4.450636}, // deeper than the axis: clamped to its bottom
    };
    const DepthScale exaggerated;
    const DepthScale real = realScale();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthKm);
        expectNear(latLonDepthToVector3(exaggerated, 0, 0, c.depthKm), c.exaggerated, 0, 0);
        expectNear(latLonDepthToVector3(real, 0, 0, c.depthKm), c.real, 0, 0);
    }
}

TEST(DepthMapping, SurfacePointLift)
{
    // The default lift is 1.003; zero and infinity both fall back to it, while a finite lift such
    // as 1.004 is used as given.
    expectNear(surfacePoint(0, 0), 5 * 1.003, 0, 0);
    expectNear(surfacePoint(0, 0, 0), 5 * 1.003, 0, 0);
    expectNear(surfacePoint(0, 0, 1.004), 5 * 1.004, 0, 0);
    expectNear(surfacePoint(0, 0, std::numeric_limits<double>::infinity()), 5 * 1.003, 0, 0);
}

TEST(DepthMapping, InverseRecoversLatLon)
{
    for (double lat : {-89.0, -45.5, 0.0, 12.25, 60.0, 89.0}) {
        for (double lon : {-179.5, -90.0, -0.5, 0.0, 45.0, 135.0, 179.5}) {
            const QVector3D dir = pointOnSphere(lat, lon, 1.0);
            const LatLon back = directionToLatLon(dir);
            EXPECT_NEAR(back.lat, lat, 1e-4) << lat << "," << lon;
            EXPECT_NEAR(back.lon, lon, 1e-4) << lat << "," << lon;
        }
    }
    // Slightly outside [-1, 1] through rounding must not produce NaN.
    EXPECT_NEAR(directionToLatLon(QVector3D(0, 1.0000001f, 0)).lat, 90, 1e-6);
}

TEST(DepthScaleSwitch, RunsRebuildHooksOnceAndInOrder)
{
    DepthScale s;
    std::vector<std::string> calls;
    double prismZ = 0;
    DepthScaleHooks hooks{[&](double z) { calls.push_back("prism"), prismZ = z; },
                          [&] { calls.push_back("core"); }, [&] { calls.push_back("slabs"); },
                          [&] { calls.push_back("quakes"); }};

    // Choosing the mode already in effect returns false and runs no hook.
    EXPECT_FALSE(setDepthScaleMode(s, DepthScaleMode::Exaggerated, hooks));
    EXPECT_TRUE(calls.empty());

    EXPECT_TRUE(setDepthScaleMode(s, DepthScaleMode::Real, hooks));
    // A real change runs each hook once, in the order prism, core, slabs, quakes.
    EXPECT_EQ(calls, (std::vector<std::string>{"prism", "core", "slabs", "quakes"}));
    EXPECT_NEAR(s.minQuakeRadius, 4.450636, 1e-6);
    // flatDepth is 5 − 4.450636, the radius left between the surface and 700 km; the prism value
    // fits 0.549364 / 2.75, the exaggerated depth span.
    EXPECT_NEAR(s.flatDepth, 0.549364, 1e-6);
    EXPECT_DOUBLE_EQ(s.pulseDepthFadeScale, s.flatDepth);
    EXPECT_NEAR(prismZ, 0.199769, 1e-6);

    calls.clear();
    EXPECT_FALSE(setDepthScaleMode(s, DepthScaleMode::Real, hooks));
    EXPECT_TRUE(calls.empty());

    // Empty hooks are allowed, and going back to exaggerated restores the radius 2.25 and a prism
    // scale of 1.
    EXPECT_TRUE(setDepthScaleMode(s, DepthScaleMode::Exaggerated, {}));
    EXPECT_DOUBLE_EQ(s.minQuakeRadius, 2.25);
    EXPECT_DOUBLE_EQ(s.prismScaleZ(), 1.0);
}

TEST(DepthScaleSwitch, ModeNames)
{
    EXPECT_EQ(depthScaleModeFromString("real"), DepthScaleMode::Real);
    EXPECT_EQ(depthScaleModeFromString("exaggerated"), DepthScaleMode::Exaggerated);
    // Names are case-sensitive, and an unknown name falls back to Exaggerated.
    EXPECT_EQ(depthScaleModeFromString("REAL"), DepthScaleMode::Exaggerated);
    EXPECT_EQ(depthScaleModeName(DepthScaleMode::Real), "real");
}

TEST(CoreShells, FollowModeAndMorph)
{
    const DepthScale exaggerated;
    const DepthScale real = realScale();

    CoreVisuals v = coreVisuals(exaggerated, 0);
    EXPECT_NEAR(v.outerRadius, 2.025, 1e-9);
    EXPECT_TRUE(v.outerVisible);
    // The exaggerated mode draws the outer shell only.
    EXPECT_FALSE(v.innerVisible); // one stylised core only
    EXPECT_NEAR(v.outerOpacity, 0.12, 1e-9);

    v = coreVisuals(real, 0);
    EXPECT_NEAR(v.outerRadius, 2.731125, 1e-6);
    EXPECT_NEAR(v.innerRadius, 0.958248, 1e-6);
    EXPECT_TRUE(v.outerVisible);
    EXPECT_TRUE(v.innerVisible);
    EXPECT_NEAR(v.innerOpacity, 0.22, 1e-9);

    // Halfway through the morph both opacities are halved, for example 0.22 becomes 0.11.
    v = coreVisuals(real, 0.5);
    EXPECT_NEAR(v.outerOpacity, 0.06, 1e-9);
    EXPECT_NEAR(v.innerOpacity, 0.11, 1e-9);
    EXPECT_TRUE(v.innerVisible);

    // Almost fully flat, both shells are hidden.
    v = coreVisuals(real, 0.9995);
    EXPECT_FALSE(v.outerVisible);
    EXPECT_FALSE(v.innerVisible);
}

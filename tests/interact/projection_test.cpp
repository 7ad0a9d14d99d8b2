/*
 * Checks switching between the globe and the flat map. switchProjection starts the morph and, when
 * the globe needs turning, a globe flight; each frame tick then advances the morph, the globe
 * flight and the orbit controls in that order. View holds that state and runs the three updates.
 * Its constructor links the morph's zoom-rail hook to the controls and camera and runs one
 * zero-length tick, so the start camera is already on the rails.
 */
#include "TestCamera.h"
#include "interact/DragMode.h"
#include "interact/Projection.h"
#include "interact/ZoomRails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace interact;

namespace {

constexpr double TICK = 1.0 / 60;

// The parts of the frame tick that a projection change involves, in the tick's order.
struct View
{
    // The NodePtr members own the groups that nodes points into; being declared first, they are
    // built before nodes.
    gfx::NodePtr globe = gfx::makeGroup("globe");
    gfx::NodePtr quakes = gfx::makeGroup("quakeGroup");
    GlobeNodes nodes{globe.get(), quakes.get()};
    gfx::PerspectiveCamera camera = cameraAt({0, 4, 16});
    OrbitControls controls;
    geo::MorphState morph;
    geo::MorphRegistry registry;
    geo::MorphHooks hooks;
    GlobeFlight flight;
    bool reducedMotion = false;

    View()
    {
        hooks.applyZoomRails = morphRailsHook(controls, camera);
        // A zero dt applies the rails without advancing the morph or the flight.
        tick(0);
    }

    void tick(double dt)
    {
        geo::updateFlatMorph(morph, registry, dt, reducedMotion, hooks);
        updateGlobeFlight(flight, nodes, dt);
        updateOrbitControls(controls, camera, false, false);
    }

    bool request(bool flat)
    {
        return switchProjection(morph, flat, controls, camera, nodes, flight, reducedMotion);
    }
};

double angleFromNorthDeg(const QQuaternion& q)
{
    // Angle in degrees between the turned local +Y and world +Y; the clamp keeps float rounding
    // from pushing the cosine outside acos's domain.
    return std::acos(std::clamp(double(q.rotatedVector(QVector3D(0, 1, 0)).y()), -1.0, 1.0)) * 180 /
           std::numbers::pi;
}

} // namespace

TEST(Projection, TheZoomFractionIsHeldThroughTheChange)
{
    // 0, 0.4 and 1 cover both ends of the rails and a point between them.
    for (double fraction : {0.0, 0.4, 1.0}) {
        View v;
        holdZoomFraction(v.controls, v.camera, fraction);
        v.tick(TICK);
        ASSERT_NEAR(currentZoomFraction(v.controls, v.camera), fraction, 1e-5);

        ASSERT_TRUE(v.request(true));
        for (int i = 0; i < 60; ++i) {
            v.tick(TICK);
            ASSERT_NEAR(currentZoomFraction(v.controls, v.camera), fraction, 1e-4) << "tick " << i;
        }
        EXPECT_EQ(v.morph.flatMorph, 1.0);
        // Fully zoomed in on the globe ends fully zoomed in on the map.
        const double expected = FLAT_MIN_DISTANCE + fraction * (13.40 - FLAT_MIN_DISTANCE);
        EXPECT_NEAR(cameraDistance(v.controls, v.camera), expected, 0.01) << fraction;
    }
}

TEST(Projection, UnrollingAnUpsideDownGlobeTurnsItUprightTheShorterWay)
{
    View v;
    // A 200° turn about X leaves the pole 160° from up; turning back through 160° is shorter than
    // going on through 200°.
    setGlobeOrientation(v.nodes, QQuaternion::fromAxisAndAngle(1, 0, 0, 200)); // 160° the short way
    ASSERT_NEAR(angleFromNorthDeg(v.globe->quaternion), 160, 1e-3);

    ASSERT_TRUE(v.request(true));
    ASSERT_TRUE(v.flight.running);
    v.tick(0.45); // half the flight and half the unroll
    // Halfway through, the angle from north must have halved from 160° to 80°, which shows the
    // turn takes the 160° path.
    EXPECT_NEAR(angleFromNorthDeg(v.globe->quaternion), 80, 0.01);
    EXPECT_NEAR(v.morph.flatMorph, 0.5, 1e-9);
    v.tick(0.45);
    EXPECT_FALSE(v.flight.running);
    EXPECT_EQ(v.morph.flatMorph, 1.0);

    // North up, prime meridian (the map's printed side) toward the camera, the quakes alike.
    const QQuaternion q = v.globe->quaternion;
    // An absolute scalar of 1 is the identity rotation: north up and the prime meridian toward the
    // camera.
    EXPECT_NEAR(std::abs(q.scalar()), 1, 1e-6);
    EXPECT_EQ(v.quakes->quaternion, q);

    // Rolling back turns nothing.
    ASSERT_TRUE(v.request(false));
    EXPECT_FALSE(v.flight.running);
    EXPECT_FALSE(v.request(false)) << "already on the globe";
}

TEST(Projection, ReducedMotionCompletesInOneTick)
{
    View v;
    v.reducedMotion = true;
    setGlobeOrientation(v.nodes, QQuaternion::fromAxisAndAngle(0, 0, 1, 70));
    v.request(true);
    v.tick(TICK);
    EXPECT_EQ(v.morph.flatMorph, 1.0);
    EXPECT_FALSE(v.flight.running);
    // With reduced motion everything lands in the one tick: the morph is complete, no flight runs
    // and the globe is at the identity.
    EXPECT_NEAR(std::abs(v.globe->quaternion.scalar()), 1, 1e-6);
}

TEST(Projection, TheStartCameraIsPulledOntoTheGlobeRails)
{
    View v;
    EXPECT_NEAR(v.controls.minDistance, BASE_MIN_DISTANCE, 1e-9);
    EXPECT_NEAR(v.controls.maxDistance, 14.89, 0.005);
    EXPECT_NEAR(cameraDistance(v.controls, v.camera), 14.89, 0.005);
}

/*
 * Exercises camera and globe motion: camera flights stepped tick by tick, the camera tool's dive
 * position and globe hit test, turning the globe to face a quake, the compass dial and north-up
 * turn, and tap recognition. Each flight builds a camera with cameraAt and starts with
 * beginCameraFlight, which takes callbacks for the target and for the end position given that
 * target. It is then stepped at a fixed tick until updateCameraFlight returns false. Flights and
 * OrbitControls share state: beginning a flight turns the controls' input off, and finishing or
 * cancelling turns it back on.
 */
#include "TestCamera.h"
#include "geo/DepthScale.h"
#include "interact/CameraFlight.h"
#include "interact/Compass.h"
#include "interact/GlobeFlight.h"
#include "interact/Touch.h"
#include "interact/ZoomRails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace interact;

namespace {

// Fixed frame step of one sixtieth of a second; the expected tick count below (54 ticks for 0.9 s)
// rests on it.
constexpr double TICK = 1.0 / 60;

// Runs a flight to its end, calling each tick with the camera as the flight left it.
template <typename Each>
int fly(CameraFlight& flight, OrbitControls& controls, gfx::PerspectiveCamera& camera, Each each)
{
    int ticks = 0;
    // The 1000-tick cap keeps a flight that never ends from hanging the run; it then fails the
    // later checks instead. Only updates that returned true are counted and followed by each, so
    // each sees every camera the flight produced while running.
    while (updateCameraFlight(flight, controls, camera, TICK) && ticks < 1000) {
        ++ticks;
        each();
    }
    return ticks;
}

// Compares component by component, so each failing axis is reported on its own; the default 1e-3
// suits positions around 10 units out.
void expectNear(const QVector3D& a, const QVector3D& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.z(), b.z(), tolerance);
}

} // namespace

// A straight-line blend from (0,0,12) to (0,0,-12) would pass through the origin. Requiring the
// closest distance seen on any tick to stay above 11.99 forces the offset to swing round the
// target. This covers the exactly opposite end, where the turning axis is undefined, and one moved
// 0.01 off it.
TEST(CameraFlight, OppositeOffsetsArcRoundTheTargetInsteadOfThroughTheEarth)
{
    // From in front of the globe to behind it, exactly opposite and nearly so.
    for (const QVector3D end : {QVector3D(0, 0, -12), QVector3D(0.01f, 0, -12)}) {
        gfx::PerspectiveCamera camera = cameraAt({0, 0, 12});
        OrbitControls controls;
        CameraFlight flight;
        // The target callback returns the origin and the end callback ignores the target it is
        // given; the last argument is the reduced-motion flag, as the later case passing true
        // shows.
        beginCameraFlight(
            flight, controls, camera, [] { return QVector3D(); }, [end](const QVector3D&) { return end; },
            false);
        EXPECT_FALSE(controls.enabled) << "the controller's input waits for the flight";
        double closest = 1e9;
        // The distance is sampled after every running tick, the way a rendered frame would see it.
        fly(flight, controls, camera, [&] { closest = std::min(closest, double(camera.position.length())); });
        EXPECT_GT(closest, 11.99) << "the camera kept its distance all the way round";
        expectNear(camera.position, end);
        EXPECT_TRUE(controls.enabled);
    }
}

TEST(CameraFlight, OffsetSwingsAlongAGreatCircleWithItsLengthEased)
{
    // Halfway from length 10 on +X to length 20 on +Y, the length is expected to be the average 15
    // and the direction to bisect the quarter circle, so x equals y (about 10.61 each).
    const QVector3D half = interpolateOffset({10, 0, 0}, {0, 20, 0}, 0.5);
    EXPECT_NEAR(half.length(), 15, 1e-4);
    EXPECT_NEAR(half.x(), half.y(), 1e-4) << "halfway round the quarter circle";
    expectNear(interpolateOffset({10, 0, 0}, {0, 20, 0}, 0), {10, 0, 0});
    // A zero start offset has no direction to turn from; at t = 1 the result must still be exactly
    // the end offset.
    expectNear(interpolateOffset({0, 0, 0}, {0, 0, 5}, 1), {0, 0, 5}); // a zero start offset is no fault
}

TEST(CameraFlight, EndsOnADestinationThatMovesWhileItPlays)
{
    // An anchored surface point on a globe spinning on its own: the destination is re-read every tick.
    gfx::PerspectiveCamera camera = cameraAt({0, 4, 16});
    OrbitControls controls;
    CameraFlight flight;
    double spin = 0;
    // Turns a point 5 units out on +Z about Y by spin degrees; spin is captured by reference, so
    // every call reads its latest value.
    const auto anchored = [&spin] {
        return QQuaternion::fromAxisAndAngle(0, 1, 0, float(spin)).rotatedVector(QVector3D(0, 0, 5));
    };
    beginCameraFlight(
        flight, controls, camera, anchored, [](const QVector3D& t) { return t * 1.5f; }, false);
    // The spin advances 2 degrees after each running tick, so the destination keeps moving until
    // the flight lands.
    const int ticks = fly(flight, controls, camera, [&] { spin += 2; });
    // 0.9 s at 1/60 s per tick is 54 ticks; one tick of slack allows for how the accumulated time
    // meets the duration.
    EXPECT_NEAR(ticks, 54, 1); // 0.9 s at 60 ticks a second
    // The flight's last update read the destination before the callback added 2 more degrees, so
    // one step is undone to compare with where it landed.
    spin -= 2;                 // the last tick read the destination before the spin moved on
    expectNear(controls.target, anchored());
    expectNear(camera.position, anchored() * 1.5f);
}

TEST(CameraFlight, ReducedMotionCompletesInOneTickAndADragStopsAFlightCleanly)
{
    gfx::PerspectiveCamera camera = cameraAt({0, 0, 15});
    OrbitControls controls;
    CameraFlight flight;
    beginCameraFlight(
        flight, controls, camera, [] { return QVector3D(); },
        [](const QVector3D&) { return QVector3D(0, 0, 7); }, true);
    // With reduced motion the first update still returns true, having placed the camera at the
    // end, and the flight is already marked stopped.
    EXPECT_TRUE(updateCameraFlight(flight, controls, camera, TICK));
    EXPECT_FALSE(flight.running);
    expectNear(camera.position, {0, 0, 7});

    beginCameraFlight(
        flight, controls, camera, [] { return QVector3D(); },
        [](const QVector3D&) { return QVector3D(0, 0, 14); }, false);
    // A single 0.3 s step moves the camera only part way before the cancel.
    updateCameraFlight(flight, controls, camera, 0.3);
    const QVector3D stopped = camera.position;
    // Cancelling must give input back to the controls and freeze the camera where it was: the next
    // update returns false and does not move it.
    cancelCameraFlight(flight, controls);
    EXPECT_TRUE(controls.enabled);
    EXPECT_FALSE(updateCameraFlight(flight, controls, camera, TICK));
    expectNear(camera.position, stopped);
}

TEST(CameraTool, DivesTo45DegreesAtTheClosestHeightFromTheSideTheCameraFaces)
{
    const gfx::PerspectiveCamera camera = cameraAt({0, 4, 16});
    const QVector3D point(0, 0, float(geo::EARTH_RADIUS));
    // With no distance given, the dive lies 45 degrees off the surface normal, here +Z. Its
    // distance is chosen so that the height along the normal is BASE_MIN_DISTANCE minus the Earth
    // radius, which makes the distance that height divided by sin 45°. An explicit 3.0 replaces
    // that distance.
    const QVector3D position = cameraToolPosition(point, camera, {}, std::nullopt);
    const QVector3D view = (position - point).normalized();
    EXPECT_NEAR(QVector3D::dotProduct(view, QVector3D(0, 0, 1)), std::cos(std::numbers::pi / 4), 1e-4);
    EXPECT_GT(view.y(), 0) << "approaching from above, where the camera is";
    EXPECT_NEAR((position - point).length(),
                (BASE_MIN_DISTANCE - geo::EARTH_RADIUS) / std::sin(std::numbers::pi / 4), 1e-4);
    EXPECT_NEAR((cameraToolPosition(point, camera, {}, 3.0) - point).length(), 3.0, 1e-4);

    // Straight down on the point: world +X gives the side.
    const QVector3D below = cameraToolPosition(point, cameraAt({0, 0, 16}), {}, std::nullopt);
    EXPECT_GT(below.x(), 0);
}

TEST(CameraTool, GlobeHitIsTheNearSurfaceOrTheFlatMapsPlane)
{
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    // With the identity globe orientation and morph 0, the ray through screen centre {0,0} must
    // meet the sphere at its near point (0,0,R), not its far one.
    const std::optional<QVector3D> hit = getGlobeHit(camera, QQuaternion(), 0, {0, 0});
    ASSERT_TRUE(hit);
    expectNear(*hit, {0, 0, float(geo::EARTH_RADIUS)});
    // Toward the corner at {0.9,0.9}, the ray from 16 units out misses the sphere and no hit is
    // returned.
    EXPECT_FALSE(getGlobeHit(camera, QQuaternion(), 0, {0.9f, 0.9f})) << "beside the globe";
    // At morph 1 the same ray hits the flat map's plane at the origin instead of the sphere.
    const std::optional<QVector3D> map = getGlobeHit(camera, QQuaternion(), 1, {0, 0});
    ASSERT_TRUE(map);
    expectNear(*map, {0, 0, 0});
}

TEST(FocusFlight, TurnsAFarSideQuakeToFaceTheCameraAndLandsNorthUp)
{
    const gfx::PerspectiveCamera camera = cameraAt({0, 4, 16});
    // A tilted, rolled globe; the quake is on the far side.
    const QQuaternion start =
        QQuaternion::fromAxisAndAngle(1, 0, 0, 30) * QQuaternion::fromAxisAndAngle(0, 0, 1, 20);
    const double lat = -4.7, lon = 152.0;
    // Precondition: the quake's unit position, turned by start, points away from the camera, so
    // the case really starts on the far side.
    ASSERT_LT(QVector3D::dotProduct(start.rotatedVector(geo::pointOnSphere(lat, lon, 1)), camera.position),
              0);

    const QQuaternion end = focusOrientation(start, lat, lon, camera);
    const QVector3D facing = end.rotatedVector(geo::pointOnSphere(lat, lon, 1));
    // A cosine above 0.999 allows about 2.6 degrees between the quake and the camera direction.
    EXPECT_GT(QVector3D::dotProduct(facing, camera.position.normalized()), 0.999);
    EXPECT_NEAR(northAxis(end, camera, 0).angleDeg, 0, 0.05) << "north straight up on screen";

    // Played as a globe flight it ends there, the camera untouched.
    gfx::NodePtr globe = gfx::makeGroup("globe");
    gfx::NodePtr quakes = gfx::makeGroup("quakeGroup");
    // GlobeNodes holds raw pointers into the two groups; the NodePtr locals own them and outlive
    // the flight.
    const GlobeNodes nodes{globe.get(), quakes.get()};
    GlobeFlight flight;
    startGlobeFlight(flight, start, end, false);
    // Steps the globe flight until it reports done; the loop relies on the flight ending.
    while (updateGlobeFlight(flight, nodes, TICK)) {
    }
    // q and -q are the same rotation, so an absolute dot product of 1 is the equality check; the
    // globe and the quake group must both end on end.
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(globe->quaternion, end)), 1, 1e-5);
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(quakes->quaternion, end)), 1, 1e-5);
}

TEST(Compass, ReadsTheAxisAtThePolesOnTheGlobeAndStraightUpOnTheMap)
{
    struct Case
    {
        const char* name;
        QVector3D cameraPos;
        double morph;
        double needleScale, needleOpacity, equatorMin, equatorMax;
    };
    // From above a pole, the axis points at the viewer: a short needle and a nearly round equator.
    // The south pole differs only in the lower opacity. At the equator, and on the flat map seen
    // from the same spot, the needle is full length and the equator is flat.
    const Case cases[] = {
        // From above the north pole the pole points at the viewer: a stub, full opacity, a near-circle.
        {"north pole", {0, 16, 0.01f}, 0, 0.18, 1.0, 8.9, 9.0},
        {"south pole", {0, -16, 0.01f}, 0, 0.18, 0.45, 8.9, 9.0},
        {"equator", {0, 0, 16}, 0, 1.0, 1.0, 0.4, 0.42},
        {"flat map from above", {0, 16, 0.01f}, 1, 1.0, 1.0, 0.4, 0.42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::PerspectiveCamera camera = cameraAt(c.cameraPos);
        NorthIndicator indicator;
        // The identity globe orientation goes to northAxis, and its reading to
        // updateNorthIndicator. The indicator keeps the last reading, so the second identical call
        // is expected to return no dial.
        const std::optional<NorthDial> dial = updateNorthIndicator(indicator, northAxis({}, camera, c.morph));
        ASSERT_TRUE(dial);
        EXPECT_NEAR(dial->needleScale, c.needleScale, 1e-9);
        // Opacity is compared exactly; 1.0 and 0.45 are the only values expected.
        EXPECT_EQ(dial->needleOpacity, c.needleOpacity);
        EXPECT_GE(dial->equatorRadiusY, c.equatorMin);
        EXPECT_LE(dial->equatorRadiusY, c.equatorMax);
        // An unchanged view does not redraw the dial.
        EXPECT_FALSE(updateNorthIndicator(indicator, northAxis({}, camera, c.morph)));
    }
}

TEST(Compass, NorthUpKeepsTheLongitudeAndASecondPressChangesNothing)
{
    const QQuaternion turned = QQuaternion::fromAxisAndAngle(0, 1, 0, 70);
    // Combines a 25° tilt about X, the 70° turn about Y and a 10° roll about Z.
    const QQuaternion tilted =
        QQuaternion::fromAxisAndAngle(1, 0, 0, 25) * turned * QQuaternion::fromAxisAndAngle(0, 0, 1, 10);
    // The globe's pole, local +Y, must land on world +Y; applying the turn again must give the
    // same rotation.
    const QQuaternion up = northUpOrientation(tilted);
    const QVector3D pole = up.rotatedVector(QVector3D(0, 1, 0));
    EXPECT_NEAR(pole.y(), 1, 1e-5);
    const QQuaternion again = northUpOrientation(up);
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(up, again)), 1, 1e-6);
    // Level already: the longitude in view stays.
    EXPECT_NEAR(std::abs(QQuaternion::dotProduct(northUpOrientation(turned), turned)), 1, 1e-6);
}

TEST(Taps, ToleranceDurationAndSecondFinger)
{
    struct Case
    {
        const char* name;
        int fingersAtStart;
        QPointF end;
        qint64 heldMs;
        int endedTogether;
        bool tap;
    };
    // Each touch starts at (100,100) at 1000 ms. The 12 and 13 px drifts bracket the movement
    // tolerance, and 120 and 600 ms the hold time. A second finger down at the start, or two
    // fingers lifted together, is never a tap.
    const Case cases[] = {
        {"still, short", 1, {100, 100}, 120, 1, true}, {"12 px drift", 1, {112, 100}, 120, 1, true},
        {"13 px drift", 1, {113, 100}, 120, 1, false}, {"held 600 ms", 1, {100, 100}, 600, 1, false},
        {"two fingers", 2, {100, 100}, 120, 1, false}, {"two lifted together", 1, {100, 100}, 120, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TapState taps;
        onTouchStart(taps, c.fingersAtStart, {100, 100}, 1000);
        EXPECT_EQ(onTouchEnd(taps, c.endedTogether, c.end, 1000 + c.heldMs).has_value(), c.tap);
        // Ending again with the same data must give nothing: onTouchEnd uses up the recorded
        // start.
        EXPECT_FALSE(onTouchEnd(taps, 1, c.end, 1000 + c.heldMs)) << "the start is used once";
    }
    // Mouse clicks use a tighter limit than taps: 4 px is still a click, 5 px is a drag.
    EXPECT_TRUE(isClick({10, 10}, {14, 10}));
    EXPECT_FALSE(isClick({10, 10}, {15, 10})) << "5 px is a drag";
}

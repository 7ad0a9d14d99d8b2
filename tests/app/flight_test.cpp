// Camera and globe flights through the real window: zoom steps, a resize during a flight, a press
// that stops one, the camera tool and the compass.
#include "AppWindowRun.h"
#include "interact/ZoomRails.h"
#include "ui/Shell.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Imports the static QML plugin so the window's QML types are registered before the app loads
// them.
Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

TEST(Flights, ZoomStepsFlyAndAResizeDuringAFlightReReadsTheDestination)
{
    Window run;
    ASSERT_TRUE(run.ready());
    app::ViewControl& view = run.vellora->view();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    // The zoom level before the click; the zoom-in step must end on the level one below it.
    const int level = interact::currentZoomLevel(view.camera().controls, camera, 0);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolZoomIn"));
    EXPECT_TRUE(view.camera().cameraFlight.running) << "a zoom step flies";
    // A resize mid-flight changes the window shape. The destination must then be the level's
    // distance for the new shape, not the one read when the flight began.
    run.window()->resize(1200, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    // A short extra wait lets the last frame settle after the flight flag clears.
    QTest::qWait(50);
    EXPECT_NEAR(interact::cameraDistance(view.camera().controls, camera),
                interact::distanceForZoomLevel(level - 1, camera, 0), 1e-3)
        << "the level's distance for the new window shape";

    // A press on the view stops a flight where it is and gives the controller back.
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolZoomOut"));
    ASSERT_TRUE(view.camera().cameraFlight.running);
    const QPoint globe = run.emptyGlobePoint();
    // The press alone must end the flight. The drag before release then checks that the camera
    // controls are enabled again.
    QTest::mousePress(run.window(), Qt::LeftButton, {}, globe);
    EXPECT_FALSE(view.flightRunning());
    QTest::mouseRelease(run.window(), Qt::LeftButton, {}, globe + QPoint(20, 0));
    EXPECT_TRUE(view.camera().controls.enabled);
}

TEST(Flights, CameraToolDivesAt45DegreesAndFliesBackOnRotate)
{
    Window run(SMALL_WINDOW, true); // reduced motion: every flight takes one tick
    ASSERT_TRUE(run.ready());
    app::ViewControl& view = run.vellora->view();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolPivot"));
    ASSERT_EQ(view.camera().dragState.dragMode, interact::DragMode::Pivot);
    // The camera position on entering the tool; switching to rotate must fly back to it.
    const QVector3D saved = camera.position;

    const QPoint globe = run.emptyGlobePoint();
    ASSERT_GE(globe.x(), 0);
    // The globe point under the click; the dive must end with its target on this point.
    const std::optional<QVector3D> hit = view.globeHitAt(globe);
    ASSERT_TRUE(hit);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, globe);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    const QVector3D target = view.camera().controls.target;
    EXPECT_LT((target - *hit).length(), 0.05);
    const QVector3D offset = camera.position - target;
    // The camera ends on a 45° line through the target. Its distance is the rail's gap above the
    // surface divided by sin 45°, and the offset meets the surface direction at cos 45°.
    EXPECT_NEAR(offset.length(), (interact::BASE_MIN_DISTANCE - geo::EARTH_RADIUS) / std::sin(M_PI / 4),
                1e-2);
    EXPECT_NEAR(QVector3D::dotProduct(offset.normalized(), target.normalized()), std::cos(M_PI / 4), 1e-2);

    // Dollying far out with the tool's relaxed rails: the markers stop growing at the outer rail
    // of the ordinary view.
    camera.position = target + offset.normalized() * 80.0f;
    // animate recomputes the marker scale for the moved camera.
    run.vellora->animate();
    ASSERT_GT(camera.position.length(), interact::computeMaxZoomOutDistance(camera, 0) + 1);
    // Beyond the outer rail, the marker scale holds at the size setting times the outer rail
    // distance over the base minimum distance.
    EXPECT_NEAR(run.vellora->quakeLayer().visualScale(),
                run.vellora->shell().quakeDisplay()->quakeSizeScale() *
                    interact::computeMaxZoomOutDistance(camera, 0) / interact::BASE_MIN_DISTANCE,
                1e-6);

    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolRotate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    QTest::qWait(50);
    EXPECT_LT((camera.position - saved).length(), 1e-2) << "back to the view saved on entering the tool";
    // Leaving the tool also returns the orbit target to the globe centre.
    EXPECT_LT(view.camera().controls.target.length(), 1e-3);
}

TEST(Flights, CompassPutsNorthUpWithoutChangingTheLongitude)
{
    Window run;
    ASSERT_TRUE(run.ready());
    gfx::Node& globe = *run.vellora->world().scene.globe;
    // Turned 50° about the axis, then tipped 40° toward the viewer.
    globe.quaternion =
        QQuaternion::fromAxisAndAngle(0, 1, 0, 50) * QQuaternion::fromAxisAndAngle(1, 0, 0, 40);
    // The quake group gets the same turn as the globe.
    run.vellora->world().scene.quakeGroup->quaternion = globe.quaternion;
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.vellora->view().compass().needleScale() < 0.95; }, WAIT_MS))
        << "the needle shortens as the pole tips toward the viewer";
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolNorth"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));
    // After the compass flight, the globe's axis points straight up and the 50° turn about it is
    // kept.
    EXPECT_NEAR(globe.quaternion.rotatedVector(QVector3D(0, 1, 0)).y(), 1, 1e-4);
    EXPECT_LT(angleBetween(globe.quaternion, QQuaternion::fromAxisAndAngle(0, 1, 0, 50)), 1e-3);
}

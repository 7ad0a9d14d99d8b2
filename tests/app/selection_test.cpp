// Selecting quakes and flying the camera through the real window: clicks and taps on markers, the
// info box, a row of the recent list, the camera tool, zoom steps, the compass and the layouts.
#include "FakeServices.h"
#include "app/App.h"
#include "interact/ViewLayout.h"
#include "interact/ZoomRails.h"
#include "ui/CompassModel.h"
#include "ui/SettingsModel.h"
#include "ui/Shell.h"
#include "ui/ViewLayoutModel.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

constexpr int WAIT_MS = 30000;

QQuickItem* findItem(QQuickItem* root, const QString& objectName)
{
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName)) return found;
    return nullptr;
}

// The application against the fake services' weekly feed, console dismissed, markers drawn.
struct Window
{
    FakeServices fake;
    std::unique_ptr<app::App> vellora;

    explicit Window(std::optional<QSize> size = std::nullopt, bool reducedMotion = false)
    {
        if (!fake.start()) return;
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        options.windowSize = size;
        options.reducedMotion = reducedMotion;
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base};
        vellora = std::make_unique<app::App>(options);
        if (!vellora->start()) vellora.reset();
    }

    bool ready()
    {
        if (!vellora || !QTest::qWaitForWindowExposed(vellora->window())) return false;
        if (!QTest::qWaitFor([&] { return !records().empty(); }, WAIT_MS)) return false;
        vellora->startup().console()->dismiss();
        if (!QTest::qWaitFor(
                [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; },
                WAIT_MS))
            return false;
        // The largest markers, so a click lands well inside the disc.
        vellora->shell().settings()->setQuakeSizeNotch(10);
        return QTest::qWaitFor([&] { return !vellora->view().flightRunning(); }, WAIT_MS);
    }

    QQuickWindow* window() { return vellora->window(); }
    const std::vector<render::MarkerRecord>& records()
    {
        return vellora->quakeLayer().visuals().markers.quakeRecords;
    }
    int recordOf(const char* place)
    {
        for (std::size_t i = 0; i < records().size(); ++i)
            if (records()[i].quake && records()[i].quake->place.contains(QLatin1String(place))) return int(i);
        return -1;
    }
    // The marker's centre in window pixels, as drawn (view shift included).
    QPointF screenPointOf(int record)
    {
        gfx::Node& group = *vellora->world().scene.quakeGroup;
        group.updateWorldMatrix();
        const QVector3D ndc =
            vellora->world().scene.camera.project(group.worldMatrix.map(records()[std::size_t(record)].pos));
        const QSize size = window()->size();
        return {(ndc.x() + 1) / 2 * size.width(), (1 - ndc.y()) / 2 * size.height()};
    }
    QQuickItem* item(const char* objectName)
    {
        return findItem(window()->contentItem(), QString::fromLatin1(objectName));
    }
    QPoint centreOf(const char* objectName)
    {
        QQuickItem* found = item(objectName);
        if (!found) return {-1, -1};
        return found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint();
    }
    const ui::InfoBoxModel& box() { return vellora->selection().infoBox(); }
    void grab(const char* name)
    {
        if (qEnvironmentVariableIsSet("VELLORA_TEST_GRAB"))
            window()->grabWindow().save(qEnvironmentVariable("VELLORA_TEST_GRAB") + QLatin1String(name));
    }
};

double angleBetween(const QQuaternion& a, const QQuaternion& b)
{
    return std::acos(std::min(1.0f, std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())))) * 2;
}

} // namespace

TEST(Selection, ClickOnAQuakeOpensItsBoxInPlaceAndANewLoadClosesIt)
{
    Window run;
    ASSERT_TRUE(run.ready());
    const int ridgecrest = run.recordOf("Ridgecrest");
    ASSERT_GE(ridgecrest, 0);
    const QPoint at = run.screenPointOf(ridgecrest).toPoint();

    // A drag of 5 px is no click.
    QTest::mousePress(run.window(), Qt::LeftButton, {}, at);
    QTest::mouseMove(run.window(), at + QPoint(5, 0));
    QTest::mouseRelease(run.window(), Qt::LeftButton, {}, at + QPoint(5, 0));
    EXPECT_FALSE(run.vellora->selection().hasSelection());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !run.vellora->view().camera().rotateDrag.coasting(); }, WAIT_MS));
    const QQuaternion before = run.vellora->world().scene.globe->quaternion;

    const QPoint again = run.screenPointOf(ridgecrest).toPoint();
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, again);
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    EXPECT_TRUE(run.box().html().contains("Ridgecrest"));
    EXPECT_TRUE(run.box().html().contains("Moon phase")) << "the tide block";
    EXPECT_LT(angleBetween(run.vellora->world().scene.globe->quaternion, before), 0.01)
        << "a click opens the box where the quake is; the globe does not turn";
    EXPECT_TRUE(run.vellora->quakeLayer().visuals().pulses.selectionPulse) << "the selection pulses";

    // The next ticks hang the box over the quake, its dot on the marker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().dotShown() && run.box().shown(); }, WAIT_MS));
    QQuickItem* box = run.item("infoBox");
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, WAIT_MS));
    const QPointF dot(run.box().dotX(), run.box().dotY());
    EXPECT_LT(QLineF(dot, run.screenPointOf(ridgecrest)).length(), 2.0);
    const QPointF placed = interact::positionBubble(dot, run.vellora->selection().infoBox().measuredSize(),
                                                    QSizeF(run.window()->size()));
    EXPECT_DOUBLE_EQ(run.box().x(), placed.x());
    EXPECT_DOUBLE_EQ(run.box().y(), placed.y());
    EXPECT_NEAR(box->x(), placed.x(), 1.0);
    // Hovering the quake its box describes shows no tooltip.
    QTest::mouseMove(run.window(), run.screenPointOf(ridgecrest).toPoint());
    QTest::qWait(100);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
    run.grab("selected-wide.png");

    // Another feed replaces the markers: the box goes with them.
    run.vellora->shell().feedChoice()->choose(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->selection().hasSelection(); }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }, WAIT_MS));
    EXPECT_FALSE(run.vellora->quakeLayer().visuals().pulses.selectionPulse);
}

TEST(Selection, CloseButtonAndClampingAtTheTopOfTheWindow)
{
    Window run;
    ASSERT_TRUE(run.ready());
    const int quake = run.recordOf("Ridgecrest");
    ASSERT_GE(quake, 0);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.screenPointOf(quake).toPoint());
    ASSERT_TRUE(run.vellora->selection().hasSelection());

    // Pan the quake up to the top edge: the box stays 16 px inside; the tail no longer reaches the dot.
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    interact::OrbitControls& controls = run.vellora->view().camera().controls;
    for (int i = 0; i < 200 && run.screenPointOf(quake).y() > 40; ++i) {
        interact::orbitControlsPan(controls, camera, 0, -30, run.window()->height());
        QTest::qWait(20);
    }
    ASSERT_LE(run.screenPointOf(quake).y(), 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().y() == interact::INFO_BOX_MARGIN; }, WAIT_MS));
    EXPECT_GE(run.box().x(), interact::INFO_BOX_MARGIN);

    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("infoBoxClose"));
    EXPECT_FALSE(run.vellora->selection().hasSelection());
    EXPECT_FALSE(run.vellora->quakeLayer().visuals().pulses.selectionPulse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.item("infoBox")->isVisible(); }, WAIT_MS));
}

TEST(Selection, ARowOfTheRecentListTurnsTheGlobeToItsQuake)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QQuickItem* list = run.item("recentList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, WAIT_MS));
    // The first row: the strongest quake, Kokopo, on the far side at the start.
    QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    QQuickItem* row = nullptr;
    for (QQuickItem* child : content->childItems())
        if (!row || child->y() < row->y()) row = child;
    ASSERT_TRUE(row);
    const QPoint rowCentre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    const QVector3D cameraBefore = camera.position;

    QTest::mouseClick(run.window(), Qt::LeftButton, {}, rowCentre);
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    EXPECT_TRUE(run.vellora->selection().selected()->place.contains("Kokopo"));
    EXPECT_TRUE(run.vellora->view().camera().globeFlight.running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));

    // Kokopo now faces the camera, north up; the camera did not move.
    const int kokopo = run.recordOf("Kokopo");
    gfx::Node& group = *run.vellora->world().scene.quakeGroup;
    group.updateWorldMatrix();
    const QVector3D surface = group.worldMatrix.map(run.records()[std::size_t(kokopo)].labelSphere);
    EXPECT_GT(QVector3D::dotProduct(surface.normalized(), camera.position.normalized()), 0.99);
    EXPECT_LT((camera.position - cameraBefore).length(), 1e-3);
    EXPECT_NEAR(run.vellora->view().compass().needleAngle(), 0, 0.2) << "the compass reads north up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().dotShown(); }, WAIT_MS));
    // A quake opened from a list still shows its tooltip on hover.
    // The first move only closes the row's own tooltip.
    QTest::mouseMove(run.window(), run.screenPointOf(kokopo).toPoint() + QPoint(2, 2));
    QTest::qWait(100);
    QTest::mouseMove(run.window(), run.screenPointOf(kokopo).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.vellora->quakeLayer().tooltip().shown(); }, WAIT_MS));
}

TEST(Selection, NarrowWindowStartsFramedAndShowsTheBoxOnTheGlobe)
{
    Window run(QSize(390, 844));
    ASSERT_TRUE(run.vellora);
    // The start framing, before the controller's rails apply.
    EXPECT_NEAR(run.vellora->world().scene.camera.position.z(), 26.6, 0.05);
    ASSERT_TRUE(run.ready());
    // The globe is centred between the panel buttons and the toolbox, not in the window's middle.
    EXPECT_LT(run.vellora->view().layout().viewShift(), 0);
    const QVector3D centre = run.vellora->world().scene.camera.project({0, 0, 0});
    const double centreY = (1 - centre.y()) / 2 * 844;
    QQuickItem* toolbox = run.item("toolboxPanel");
    QQuickItem* buttons = run.item("panelButtons");
    ASSERT_TRUE(toolbox && buttons);
    EXPECT_NEAR(centreY, (buttons->y() + buttons->height() + toolbox->y()) / 2, 2.0);
    EXPECT_EQ(run.item("toolZoomIn")->width(), 36) << "larger buttons on narrow screens";

    const int quake = run.recordOf("Ridgecrest");
    ASSERT_GE(quake, 0);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.screenPointOf(quake).toPoint());
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().dotShown(); }, WAIT_MS));
    EXPECT_GE(run.box().x(), interact::INFO_BOX_MARGIN);
    EXPECT_LE(run.box().x() + run.vellora->selection().infoBox().measuredSize().width(),
              390 - interact::INFO_BOX_MARGIN);
    QTest::qWait(300);
    run.grab("selected-narrow.png");
}

TEST(Selection, TapsPinTheTooltipWithinReachAndCloseOnEmptySpace)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QPointingDevice* finger = QTest::createTouchDevice();
    const int quake = run.recordOf("Ridgecrest");
    ASSERT_GE(quake, 0);
    const auto tap = [&](QPointF down, QPointF up, int holdMs) {
        QTest::touchEvent(run.window(), finger).press(0, down.toPoint());
        if (holdMs > 0) QTest::qWait(holdMs);
        if (up != down) QTest::touchEvent(run.window(), finger).move(0, up.toPoint());
        QTest::touchEvent(run.window(), finger).release(0, up.toPoint());
        QTest::qWait(30);
    };
    const QPointF marker = run.screenPointOf(quake);
    // Drifting 13 px or holding 600 ms is a drag: nothing is pinned.
    tap(marker, marker + QPointF(13, 0), 0);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
    const QPointF still = run.screenPointOf(quake);
    tap(still, still, 600);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());

    // 25 px off the marker: the fallback radius finds it.
    run.vellora->shell().settings()->setQuakeSizeNotch(1);
    QTest::qWait(50);
    const QPointF near = run.screenPointOf(quake) + QPointF(0, 25);
    tap(near, near, 0);
    EXPECT_TRUE(run.vellora->quakeLayer().tooltip().shown());
    EXPECT_TRUE(run.vellora->quakeLayer().tooltip().html().contains("Ridgecrest"));

    // A mouse click opens the box; a tap on empty space closes the pin and the box.
    run.vellora->shell().settings()->setQuakeSizeNotch(10);
    QTest::qWait(50);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.screenPointOf(quake).toPoint());
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    tap(QPointF(300, 500), QPointF(300, 500), 0);
    EXPECT_FALSE(run.vellora->selection().hasSelection());
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
}

TEST(Selection, TwoFingersPinchTheZoomEvenDuringARotateDrag)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QPointingDevice* fingers = QTest::createTouchDevice();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    const double before = camera.position.length();

    // One finger starts a rotate drag; a second finger hands the gesture to pinch and pan.
    QTest::touchEvent(run.window(), fingers).press(0, QPoint(600, 450));
    QTest::touchEvent(run.window(), fingers).move(0, QPoint(610, 450));
    EXPECT_TRUE(run.vellora->view().camera().rotateDrag.rotateDragActive);
    QTest::touchEvent(run.window(), fingers).stationary(0).press(1, QPoint(800, 450));
    EXPECT_FALSE(run.vellora->view().camera().rotateDrag.rotateDragActive);
    for (int step = 1; step <= 10; ++step)
        QTest::touchEvent(run.window(), fingers)
            .move(0, QPoint(610 - step * 10, 450))
            .move(1, QPoint(800 + step * 10, 450));
    QTest::touchEvent(run.window(), fingers).release(0, QPoint(510, 450)).release(1, QPoint(900, 450));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.position.length() < before - 0.3; }, WAIT_MS))
        << "spreading the fingers comes closer";
    EXPECT_FALSE(run.vellora->selection().hasSelection()) << "a two-finger gesture is never a tap";
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
}

TEST(Flights, ZoomStepsFlyAndAResizeDuringAFlightReReadsTheDestination)
{
    Window run;
    ASSERT_TRUE(run.ready());
    app::ViewControl& view = run.vellora->view();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    const int level = interact::currentZoomLevel(view.camera().controls, camera, 0);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolZoomIn"));
    EXPECT_TRUE(view.camera().cameraFlight.running) << "a zoom step flies";
    run.window()->resize(1000, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    QTest::qWait(50);
    EXPECT_NEAR(interact::cameraDistance(view.camera().controls, camera),
                interact::distanceForZoomLevel(level - 1, camera, 0), 1e-3)
        << "the level's distance for the new window shape";

    // A press on the view stops a flight where it is and gives the controller back.
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolZoomOut"));
    ASSERT_TRUE(view.camera().cameraFlight.running);
    QTest::mousePress(run.window(), Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_FALSE(view.flightRunning());
    QTest::mouseRelease(run.window(), Qt::LeftButton, {}, QPoint(520, 500));
    EXPECT_TRUE(view.camera().controls.enabled);
}

TEST(Flights, CameraToolDivesAt45DegreesAndFliesBackOnRotate)
{
    Window run(std::nullopt, true); // reduced motion: every flight takes one tick
    ASSERT_TRUE(run.ready());
    app::ViewControl& view = run.vellora->view();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolPivot"));
    ASSERT_EQ(view.camera().dragState.dragMode, interact::DragMode::Pivot);
    const QVector3D saved = camera.position;

    const QPoint globe(720, 400);
    const std::optional<QVector3D> hit = view.globeHitAt(globe);
    ASSERT_TRUE(hit);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, globe);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    const QVector3D target = view.camera().controls.target;
    EXPECT_LT((target - *hit).length(), 0.05);
    const QVector3D offset = camera.position - target;
    EXPECT_NEAR(offset.length(), (interact::BASE_MIN_DISTANCE - geo::EARTH_RADIUS) / std::sin(M_PI / 4),
                1e-2);
    EXPECT_NEAR(QVector3D::dotProduct(offset.normalized(), target.normalized()), std::cos(M_PI / 4), 1e-2);

    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolRotate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.flightRunning(); }, WAIT_MS));
    QTest::qWait(50);
    EXPECT_LT((camera.position - saved).length(), 1e-2) << "back to the view saved on entering the tool";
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
    run.vellora->world().scene.quakeGroup->quaternion = globe.quaternion;
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.vellora->view().compass().needleScale() < 0.95; }, WAIT_MS))
        << "the needle shortens as the pole tips toward the viewer";
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolNorth"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));
    EXPECT_NEAR(globe.quaternion.rotatedVector(QVector3D(0, 1, 0)).y(), 1, 1e-4);
    EXPECT_LT(angleBetween(globe.quaternion, QQuaternion::fromAxisAndAngle(0, 1, 0, 50)), 1e-3);
}

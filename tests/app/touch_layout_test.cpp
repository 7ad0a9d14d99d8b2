// Fingers and the narrow layout through the real window: taps, two-finger gestures, the phone
// start framing and the view shift.
#include "AppWindowRun.h"

#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

TEST(NarrowLayout, NarrowWindowStartsFramedAndShowsTheBoxOnTheGlobe)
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

TEST(Touch, TapsPinTheTooltipWithinReachAndCloseOnEmptySpace)
{
    Window run;
    ASSERT_TRUE(run.ready());
    // Volcano cones answer taps too; the taps below are about quakes and empty space.
    run.vellora->shell().layers()->setOn("volcanoesToggle", false);
    // The test owns the device; it goes before the window does.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* finger = device.get();
    const int quake = run.recordOf("Ridgecrest");
    ASSERT_GE(quake, 0);
    const auto tap = [&](QPointF down, QPointF up, int holdMs) {
        QTest::touchEvent(run.window(), finger).press(0, down.toPoint());
        if (holdMs > 0) QTest::qWait(holdMs);
        if (up != down) QTest::touchEvent(run.window(), finger).move(0, up.toPoint());
        QTest::touchEvent(run.window(), finger).release(0, up.toPoint());
        QTest::qWait(30);
    };
    // A tap counts only if the finger lifts within 500 ms, and a machine drawing in software beside
    // other builds can take longer than that to deliver the lift: a tap that should act may try
    // again.
    const auto tapUntil = [&](QPointF at, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3 && !done(); ++attempt)
            tap(at, at, 0);
        return done();
    };
    const QPointF marker = run.screenPointOf(quake);
    // Drifting 13 px or holding 600 ms is a drag: nothing is pinned.
    tap(marker, marker + QPointF(13, 0), 0);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
    const QPointF still = run.screenPointOf(quake);
    tap(still, still, 600);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
    // Nor is a finger resting on the marker a hovering pointer, even while something else on the
    // window changes: each frame that changed an item hands the finger's place to hover-enabled
    // items as if the mouse were there (the first such frame enters, a later one at another place
    // moves).
    QQuickItem* toolbox = run.item("toolboxPanel");
    ASSERT_TRUE(toolbox);
    const auto frames = [&] {
        for (int frame = 0; frame < 4; ++frame) {
            toolbox->setOpacity(frame % 2 ? 1.0 : 0.9);
            QTest::qWait(100);
        }
    };
    QTest::touchEvent(run.window(), finger).press(0, (still + QPointF(0, 4)).toPoint());
    frames();
    QTest::touchEvent(run.window(), finger).move(0, still.toPoint());
    frames();
    QTest::touchEvent(run.window(), finger).release(0, still.toPoint());
    toolbox->setOpacity(1.0);
    QTest::qWait(100);
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());

    // 25 px off the marker: the fallback radius finds it.
    run.vellora->shell().quakeDisplay()->setQuakeSizeNotch(1);
    QTest::qWait(50);
    const QPointF near = run.screenPointOf(quake) + QPointF(0, 25);
    EXPECT_TRUE(tapUntil(near, [&] { return run.vellora->quakeLayer().tooltip().shown(); }));
    EXPECT_TRUE(run.vellora->quakeLayer().tooltip().html().contains("Ridgecrest"));

    // A mouse click opens the box; a tap on empty space closes the pin and the box.
    run.vellora->shell().quakeDisplay()->setQuakeSizeNotch(10);
    QTest::qWait(50);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.screenPointOf(quake).toPoint());
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    const QPoint empty = run.emptyGlobePoint();
    ASSERT_GE(empty.x(), 0);
    QTest::mouseMove(run.window(), empty);
    EXPECT_TRUE(tapUntil(empty, [&] { return !run.vellora->selection().hasSelection(); }));
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
}

TEST(Touch, TwoFingersPinchTheZoomEvenDuringARotateDrag)
{
    Window run;
    ASSERT_TRUE(run.ready());
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* fingers = device.get();
    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    const double before = camera.position.length();

    // One finger starts a rotate drag; a second finger hands the gesture to pinch and pan.
    QTest::touchEvent(run.window(), fingers).press(0, QPoint(400, 260));
    QTest::touchEvent(run.window(), fingers).move(0, QPoint(410, 260));
    EXPECT_TRUE(run.vellora->view().camera().rotateDrag.rotateDragActive);
    QTest::touchEvent(run.window(), fingers).stationary(0).press(1, QPoint(500, 260));
    EXPECT_FALSE(run.vellora->view().camera().rotateDrag.rotateDragActive);
    for (int step = 1; step <= 10; ++step)
        QTest::touchEvent(run.window(), fingers)
            .move(0, QPoint(410 - step * 10, 260))
            .move(1, QPoint(500 + step * 10, 260));
    QTest::touchEvent(run.window(), fingers).release(0, QPoint(310, 260)).release(1, QPoint(600, 260));
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera.position.length() < before - 0.3; }, WAIT_MS))
        << "spreading the fingers comes closer";
    EXPECT_FALSE(run.vellora->selection().hasSelection()) << "a two-finger gesture is never a tap";
    EXPECT_FALSE(run.vellora->quakeLayer().tooltip().shown());
}

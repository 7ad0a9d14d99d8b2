// Selecting a quake through the real window: a click on its marker, the info box and its close
// button, clamping, a new load, and a row of the recent list.
#include "AppWindowRun.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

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
    // (The drag turned the globe a little; stop its coasting before measuring.)
    run.vellora->view().camera().rotateDrag.rotVelX = 0;
    run.vellora->view().camera().rotateDrag.rotVelY = 0;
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
    // Once the box is measured, it hangs over the dot (the tail from its bottom centre).
    const auto placed = [&] {
        return interact::positionBubble(dot, run.vellora->selection().infoBox().measuredSize(),
                                        QSizeF(run.window()->size()));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return QPointF(run.box().x(), run.box().y()) == placed(); }, WAIT_MS));
    EXPECT_NEAR(box->x(), placed().x(), 1.0);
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
    Window run(SMALL_WINDOW, true); // reduced motion: the focus flight takes one tick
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
    EXPECT_TRUE(run.vellora->selection().selected()->place().contains("Kokopo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));

    // Kokopo now faces the camera, north up; the camera did not move.
    const int kokopo = run.recordOf("Kokopo");
    gfx::Node& group = *run.vellora->world().scene.quakeGroup;
    group.updateWorldMatrix();
    const QVector3D surface = group.worldMatrix.map(run.records()[std::size_t(kokopo)].labelSphere());
    EXPECT_GT(QVector3D::dotProduct(surface.normalized(), camera.position.normalized()), 0.99);
    EXPECT_LT((camera.position - cameraBefore).length(), 1e-3);
    EXPECT_NEAR(run.vellora->view().compass().needleAngle(), 0, 0.2) << "the compass reads north up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().dotShown(); }, WAIT_MS));
    QTest::qWait(300);
    run.grab("focused-wide.png");
    // A quake opened from a list still shows its tooltip on hover.
    // The first move only closes the row's own tooltip.
    QTest::mouseMove(run.window(), run.screenPointOf(kokopo).toPoint() + QPoint(2, 2));
    QTest::qWait(100);
    QTest::mouseMove(run.window(), run.screenPointOf(kokopo).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.vellora->quakeLayer().tooltip().shown(); }, WAIT_MS));
}

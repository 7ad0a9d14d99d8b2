// The aftershock replay through the real window: the info box's button on an eligible quake, the
// replay on the frame tick, the bar's Replay and Back to live, and a query that fails.
#include "AppWindowRun.h"
#include "QuakeFeatures.h"

#include "quakes/IsoDates.h"

#include <QDateTime>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;
using Reply = FakeServices::Reply;
using Service = FakeServices::Service;

namespace {

constexpr qint64 MINUTE_MS = 60000;
constexpr qint64 DAY_MS = 86400000;

struct ReplayRun : Window
{
    qint64 mainMs = QDateTime::currentMSecsSinceEpoch() - 3 * DAY_MS;

    explicit ReplayRun(Reply sequence)
    {
        // Three days ago an M6.8 near Ridgecrest (on the side the camera faces at start), and an
        // M5.4 five hours ago.
        fake.answer(Service::UsgsFeed,
                    Reply::json(collection({feature("big", 6.8, mainMs, "Big Valley, CA", -117.6, 35.7),
                                            feature("small", 5.4, mainMs + 3 * DAY_MS - 300 * MINUTE_MS,
                                                    "Small Hills, CA", -119.5, 37.0)})));
        fake.answer(Service::EmscQuery, Reply::json(collection({})));
        fake.answer(Service::UsgsQuery, std::move(sequence));
    }
    int shownMarkers()
    {
        int shown = 0;
        for (const render::MarkerRecord& r : records())
            shown += r.baseOpacity() > 0;
        return shown;
    }
    QString barText() { return vellora->aftershocks().bar().text(); }
    bool visible(const char* name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    void selectBig()
    {
        const int big = recordOf("Big Valley");
        ASSERT_GE(big, 0);
        QTest::mouseClick(window(), Qt::LeftButton, {}, screenPointOf(big).toPoint());
        ASSERT_TRUE(vellora->selection().hasSelection());
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible("aftershock_btn"); }, WAIT_MS));
    }
};

QByteArray sequenceAfter(qint64 mainMs)
{
    return collection({feature("big", 6.8, mainMs, "Big Valley, CA", -117.6, 35.7),
                       feature("a1", 4.1, mainMs + 20000, "Big Valley, CA", -117.55, 35.72),
                       feature("a2", 3.2, mainMs + 5 * 3600000, "Big Valley, CA", -117.7, 35.6),
                       feature("a3", 2.8, mainMs + DAY_MS + 7200000, "Big Valley, CA", -117.5, 35.8),
                       feature("a4", 3.5, mainMs + 2 * DAY_MS + 3600000, "Big Valley, CA", -117.65, 35.75)});
}

} // namespace

TEST(AftershockReplay, PlaysTheSequenceAndBackToLiveRestoresTheView)
{
    ReplayRun run(Reply::json(QByteArray()));
    run.fake.answer(Service::UsgsQuery, Reply::json(sequenceAfter(run.mainMs)));
    ASSERT_TRUE(run.ready());
    const std::size_t liveCount = run.records().size();

    // The M5.4 offers no replay; the M6.8 three days old does.
    const int small = run.recordOf("Small Hills");
    ASSERT_GE(small, 0);
    run.vellora->selection().selectFocusedQuake(*run.records()[std::size_t(small)].quake, small);
    EXPECT_FALSE(run.box().aftershockShown());
    run.selectBig();
    EXPECT_TRUE(run.box().aftershockShown());

    gfx::PerspectiveCamera& camera = run.vellora->world().scene.camera;
    const QVector3D cameraBefore = camera.position;
    const QQuaternion globeBefore = run.vellora->world().scene.globe->quaternion;
    const QString statusBefore = run.vellora->status().key();
    // Markers back to their usual size for the picture of the replay.
    run.vellora->shell().quakeDisplay()->setQuakeSizeNotch(2);
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershock_btn"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.vellora->aftershocks().mode(); }, WAIT_MS));

    // The query asked for the zone of an M6.8 (80 km) from a minute before the mainshock.
    const auto requests = run.fake.requests(Service::UsgsQuery);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue("maxradiuskm"), "80");
    EXPECT_EQ(requests[0].queryValue("starttime"), quakes::isoDateTimeUTC(run.mainMs - 60000));

    // The camera tool is lent: the toolbox shows it.
    EXPECT_EQ(run.vellora->view().camera().dragState.dragMode, interact::DragMode::Pivot);
    EXPECT_TRUE(run.item("toolPivot")->property("active").toBool());
    EXPECT_TRUE(run.visible("aftershockBar"));
    EXPECT_FALSE(run.vellora->selection().hasSelection()) << "the sequence replaced the markers";
    ASSERT_EQ(run.records().size(), 5u);

    // Revealed in time order: the mainshock's first minute from the start, the rest as the replay
    // reaches it; never fewer than before.
    int shown = run.shownMarkers();
    EXPECT_GE(shown, 2);
    EXPECT_TRUE(run.barText().startsWith("Aftershocks · day")) << run.barText().toStdString();
    bool grabbed = false;
    while (run.vellora->aftershocks().playing()) {
        QTest::qWait(50);
        EXPECT_GE(run.shownMarkers(), shown);
        shown = run.shownMarkers();
        if (!grabbed && run.barText().startsWith("Aftershocks · day 2") &&
            !run.vellora->view().flightRunning()) {
            run.grab("aftershock-replay.png");
            grabbed = true;
        }
    }
    EXPECT_EQ(run.barText(), "Aftershocks · 3 days · 5 quakes (M2.5+, 80 km)");
    EXPECT_EQ(run.vellora->status().text(), run.barText()) << "the bar is mirrored in the status line";
    for (const render::MarkerRecord& r : run.records())
        EXPECT_FLOAT_EQ(r.baseOpacity(), render::QUAKE_DOT_OPACITY) << "settled at the end";

    // Replay starts from the mainshock again.
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershockReplay"));
    EXPECT_TRUE(run.vellora->aftershocks().playing());
    EXPECT_LT(run.shownMarkers(), 5);

    // Back to live: the live markers, the status line, the drag tool, the camera and the globe.
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershockExit"));
    EXPECT_FALSE(run.vellora->aftershocks().mode());
    EXPECT_EQ(run.records().size(), liveCount);
    EXPECT_EQ(run.vellora->status().key(), statusBefore);
    EXPECT_EQ(run.vellora->view().camera().dragState.dragMode, interact::DragMode::Rotate);
    EXPECT_TRUE(run.item("toolRotate")->property("active").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.visible("aftershockBar"); }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));
    EXPECT_LT((camera.position - cameraBefore).length(), 1e-3);
    EXPECT_LT(angleBetween(run.vellora->world().scene.globe->quaternion, globeBefore), 1e-3);
}

TEST(AftershockReplay, AFailedQueryLeavesLiveModeWithTheErrorInTheBar)
{
    ReplayRun run(Reply::error(500));
    ASSERT_TRUE(run.ready());
    const std::size_t liveCount = run.records().size();
    const QString statusBefore = run.vellora->status().key();
    run.selectBig();
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershock_btn"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.barText() == "Could not load aftershocks"; }, WAIT_MS));
    EXPECT_EQ(run.vellora->status().key(), "aftershock_error");
    EXPECT_FALSE(run.vellora->aftershocks().mode());
    EXPECT_EQ(run.records().size(), liveCount) << "the live markers stay";
    EXPECT_FALSE(run.vellora->status().loading()) << "the loading counter is released";
    EXPECT_EQ(run.vellora->view().camera().dragState.dragMode, interact::DragMode::Rotate);
    EXPECT_FALSE(run.visible("aftershockReplay")) << "nothing to replay";

    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershockExit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.visible("aftershockBar"); }, WAIT_MS));
    EXPECT_EQ(run.vellora->status().key(), statusBefore);
    EXPECT_EQ(run.records().size(), liveCount);
}

// The real window against what a new user trips over: pointer input on panels, keys on focused
// controls, service texts carrying markup, and the panels' layout at the sizes people use.
#include "AppWindowRun.h"

#include "app/view/SceneInput.h"
#include "ui/PanelState.h"
#include "ui/StatsModel.h"
#include "ui/TimelineModel.h"

#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

namespace {

void wheelAt(QQuickWindow* window, QPointF at, int angleDeltaY)
{
    QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

void dragAcross(QQuickWindow* window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 6, 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
}

// The panel's rectangle as drawn in the window (its scale included), empty when it is not shown.
QRectF drawnRect(QQuickItem* item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0) return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

TEST(PointerOnPanels, PressDragWheelAndHoverOnAPanelNeverReachTheGlobe)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    QSignalSpy hover(&run.vellora->sceneInput(), &app::SceneInput::pointerMoved);
    ASSERT_TRUE(hover.isValid());
    const QQuaternion before = run.vellora->world().scene.globe->quaternion;
    const QVector3D cameraBefore = run.vellora->world().scene.camera.position;

    struct Case
    {
        const char* panel;
        QPoint offset;
    };
    // The legend's caption, the statistics card's text, the timeline's empty strip.
    for (const Case& c : {Case{"legend", {0, 0}}, Case{"statsCard", {0, 10}}, Case{"siteFooter", {100, 0}}}) {
        const QPoint at = run.centreOf(c.panel) + c.offset;
        ASSERT_GE(at.x(), 0) << c.panel;
        QTest::mouseMove(window, at);
        dragAcross(window, at, at + QPoint(120, 40));
        wheelAt(window, at, -360);
        QTest::qWait(300);
        EXPECT_LT(angleBetween(run.vellora->world().scene.globe->quaternion, before), 1e-5) << c.panel;
        EXPECT_LT((run.vellora->world().scene.camera.position - cameraBefore).length(), 1e-4) << c.panel;
        EXPECT_EQ(hover.count(), 0) << c.panel << ": the globe saw the pointer under the panel";
    }
    // A settings row: the wheel over it scrolls nothing on the globe either.
    run.vellora->shell().panels()->togglePanel("settingsPanel");
    QTest::qWait(200);
    wheelAt(window, run.centreOf("settingsPanel"), -480);
    QTest::qWait(300);
    EXPECT_LT((run.vellora->world().scene.camera.position - cameraBefore).length(), 1e-4);

    // The same gestures on open globe do act.
    const QPoint globe = run.emptyGlobePoint();
    ASSERT_GE(globe.x(), 0);
    // (The first move over the globe enters it; the next one moves on it.)
    QTest::mouseMove(window, globe);
    QTest::mouseMove(window, globe + QPoint(4, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hover.count() > 0; }, 5000));
    dragAcross(window, globe, globe + QPoint(80, 0));
    // The drag turns the globe on the frames that follow, however long they take to come.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return angleBetween(run.vellora->world().scene.globe->quaternion, before) > 1e-3; }, WAIT_MS));
}

TEST(KeysOnControls, TheFocusedControlGetsItsKeysAndTheGlobeTheRest)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    const auto globeTurn = [&] { return run.vellora->view().camera().rotateDrag.rotVelX; };

    // Down on the focused time-range list opens it; the globe does not turn.
    QQuickItem* feedButton = run.item("feedSelectBtn");
    QQuickItem* feedWrap = run.item("feedSelectWrap");
    ASSERT_TRUE(feedButton && feedWrap);
    feedButton->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_TRUE(feedWrap->property("open").toBool());
    EXPECT_EQ(globeTurn(), 0);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(feedWrap->property("open").toBool());

    // Right on the focused magnitude handle moves it by a tenth.
    run.vellora->shell().panels()->togglePanel("settingsPanel");
    QTest::qWait(200);
    QQuickItem* handle = run.item("magFilterMin");
    ASSERT_TRUE(handle);
    handle->forceActiveFocus();
    const double minBefore = run.vellora->shell().quakeDisplay()->minMagnitude();
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_NEAR(run.vellora->shell().quakeDisplay()->minMagnitude(), minBefore + 0.1, 1e-9);
    EXPECT_EQ(globeTurn(), 0);

    // Space on a focused button presses the button and starts no playback.
    QQuickItem* zoomIn = run.item("toolZoomIn");
    ASSERT_TRUE(zoomIn);
    zoomIn->forceActiveFocus();
    QSignalSpy clicked(zoomIn, SIGNAL(clicked()));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(run.vellora->shell().timeline()->playDirection(), 0);

    // With the scene focused the arrows turn the globe.
    const QPoint globe = run.emptyGlobePoint();
    ASSERT_GE(globe.x(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, globe);
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_NE(globeTurn(), 0);
}

TEST(OutsideText, MarkupInPlaceNamesShowsLiterallyAndLoadsNothing)
{
    const QByteArray feed = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","id":"m1","properties":{"mag":6.1,"place":"<img src=\"/pixel.png\">Harbour","time":TIME,"type":"earthquake"},"geometry":{"type":"Point","coordinates":[140.1,35.2,30]}},
      {"type":"Feature","id":"m2","properties":{"mag":5.2,"place":"<b>Bold</b> <font color=red>%1</font> Ridge","time":TIME,"type":"earthquake"},"geometry":{"type":"Point","coordinates":[-70.3,-20.1,100]}}]})";
    const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 3 * 86400000LL);
    Window run(SMALL_WINDOW, false, [&](FakeServices& fake) {
        fake.answer(FakeServices::Service::UsgsFeed,
                    FakeServices::Reply::json(QByteArray(feed).replace("TIME", now)));
    });
    ASSERT_TRUE(run.ready());
    QTest::qWait(500);

    QStringList shown;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "listRowLabel") {
            shown << item->property("text").toString();
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << "Text.PlainText";
        }
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(run.window()->contentItem());
    EXPECT_TRUE(shown.contains(R"(<img src="/pixel.png">Harbour)")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains("<b>Bold</b> <font color=red>%1</font> Ridge"));

    // The list's tooltip keeps "%1" as it is; the largest-quake line shows the tag as text.
    const QVariantList rows = run.vellora->shell().stats()->property("recentRows").toList();
    bool tooltipIntact = false;
    for (const QVariant& row : rows)
        tooltipIntact |= row.toMap().value("tooltip").toString().startsWith(
            "<b>Bold</b> <font color=red>%1</font> Ridge · M5.2 · 100 km");
    EXPECT_TRUE(tooltipIntact);
    QQuickItem* statMax = run.item("statMax");
    ASSERT_TRUE(statMax);
    EXPECT_TRUE(statMax->property("text").toString().contains("&lt;img src=\"/pixel.png\"&gt;Harbour"));

    // Nothing asked the loopback service for the image.
    for (const FakeServices::Request& request : run.fake.requests())
        EXPECT_NE(request.path, "/pixel.png");
}

TEST(Layout, NoPanelsOverlapAtAnySizeAndADialogIsCarriedAcrossTheBreakpoint)
{
    Window run(QSize(360, 640));
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    const QStringList wide = {"legend",      "recentPanel", "toolboxPanel", "searchPanel", "playInfo",
                              "rightColumn", "statsCard",   "timeline",     "siteFooter"};
    const QStringList narrow = {"panelButtons", "searchPanel", "legendToggle", "toolboxPanel",
                                "playInfo",     "timeline",    "siteFooter"};
    for (const QSize size : {QSize(360, 640), QSize(390, 844), QSize(900, 600), QSize(1440, 900)}) {
        window->resize(size);
        QTest::qWait(400);
        const bool isNarrow = size.width() <= 768;
        const QStringList& names = isNarrow ? narrow : wide;
        std::vector<std::pair<QString, QRectF>> rects;
        for (const QString& name : names) {
            const QRectF r = drawnRect(run.item(name.toLatin1().constData()));
            if (r.isEmpty()) continue;
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-1, -1, 1, 1).contains(r))
                << name.toStdString() << " leaves the window at " << size.width() << "x" << size.height();
            rects.emplace_back(name, r);
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The legend and the recent list share one column, one under the other.
                const QRectF overlap = rects[i].second.intersected(rects[j].second);
                EXPECT_TRUE(overlap.width() < 0.5 || overlap.height() < 0.5)
                    << rects[i].first.toStdString() << " and " << rects[j].first.toStdString()
                    << " overlap at " << size.width() << "x" << size.height();
            }
        // The handling hint sits in the footer, not over the globe.
        if (!isNarrow) {
            const QRectF hint = drawnRect(run.item("footer-hint"));
            EXPECT_TRUE(drawnRect(run.item("siteFooter")).contains(hint));
        }
    }

    // Help open as a narrow-screen dialog becomes the wide layout's help panel; the shortcuts work.
    window->resize(390, 844);
    QTest::qWait(300);
    run.vellora->shell().panels()->openModal("helpModal");
    window->resize(1440, 900);
    QTest::qWait(300);
    EXPECT_EQ(run.vellora->shell().panels()->modal(), "");
    EXPECT_EQ(run.vellora->shell().panels()->expandedPanel(), "helpPanel");
    const QPoint globe = run.emptyGlobePoint();
    ASSERT_GE(globe.x(), 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, globe);
    const bool flatBefore = run.vellora->shell().globe()->flatMode();
    QTest::keyClick(window, Qt::Key_F);
    EXPECT_NE(run.vellora->shell().globe()->flatMode(), flatBefore);
}

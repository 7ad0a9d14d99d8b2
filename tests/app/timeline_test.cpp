// The timeline, the player and links in the running window, against loopback services that answer
// every range query with one event per day at noon (UTC) of each day asked for.

#include "FakeServices.h"
#include "QuickItems.h"
#include "app/App.h"
#include "quakes/IsoDates.h"
#include "ui/Shell.h"

#include "QtPrint.h"
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

using Service = FakeServices::Service;
using Reply = FakeServices::Reply;

QByteArray eventsOfDays(const QString& startIso, const QString& endIso)
{
    const auto start = quakes::parseIsoDate(startIso);
    const auto end = quakes::parseIsoDate(endIso.left(10));
    QByteArrayList features;
    if (start && end)
        for (QDate d = *start; d < *end; d = d.addDays(1)) {
            const qint64 noon = QDateTime(d, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
            features << QStringLiteral(
                            R"({"type":"Feature","id":"ev%1","properties":{"mag":%2,"place":"Test %1",)"
                            R"("time":%3,"type":"earthquake"},"geometry":{"type":"Point",)"
                            R"("coordinates":[20,10,35]}})")
                            .arg(::timeline::isoDate(d))
                            .arg(2 + d.day() % 5)
                            .arg(noon)
                            .toUtf8();
        }
    return R"({"type":"FeatureCollection","features":[)" + features.join(',') + "]}";
}

class TimelineWindow : public ::testing::Test
{
  protected:
    void SetUp() override { start({}); }

    // With VELLORA_TEST_SHOTS set to a folder, the window as the test left it is saved there.
    void saveShot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELLORA_TEST_SHOTS");
        if (dir.isEmpty()) return;
        vellora->window()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    void start(const QString& link, QSize size = QSize(1000, 700))
    {
        ASSERT_TRUE(fake.start());
        fake.setHandler([this](const FakeServices::Request& request) -> std::optional<Reply> {
            if (request.service == Service::EmscQuery)
                return Reply::json(R"({"type":"FeatureCollection","features":[]})");
            if (request.service != Service::UsgsQuery) return std::nullopt;
            const QString startIso = request.queryValue("starttime");
            if (failingStarts.contains(startIso)) return Reply::error(500);
            return Reply::json(eventsOfDays(startIso, request.queryValue("endtime")));
        });
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        options.link = link;
        options.windowSize = size;
        options.reducedMotion = true;
        vellora = std::make_unique<app::App>(options);
        ASSERT_TRUE(vellora->start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vellora->window()));
        // Start-up has loaded its data and the console is gone, so clicks reach the bar.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !vellora->shell().stats()->loading() && dataLoaded(); }, 20000));
        vellora->startup().console()->dismiss();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 30000));
        startFeedRequests = int(fake.requests(Service::UsgsFeed).size());
        fake.clearRequests();
    }

    bool dataLoaded() const
    {
        return !fake.requests(Service::UsgsFeed).isEmpty() || !fake.requests(Service::UsgsQuery).isEmpty();
    }
    bool idle() const { return !vellora->shell().stats()->loading(); }
    QString status() const { return vellora->shell().stats()->statusText(); }
    QString period() const { return vellora->shell().stats()->periodLabel(); }
    ui::TimelineModel& model() { return *vellora->shell().timeline(); }
    app::Timeline& timeline() { return vellora->timeline(); }

    QQuickItem* item(const QString& name) { return findItem(vellora->window()->contentItem(), name); }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << name.toStdString();
        // Boxes made for a new year are placed at the next polish; place them now.
        QList<QQuickItem*> chain;
        for (QQuickItem* p = target; p; p = p->parentItem())
            chain.prepend(p);
        for (QQuickItem* p : chain)
            p->ensurePolished();
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, centre);
    }
    void chooseYear(int year)
    {
        ui::ChoiceList* years = vellora->shell().yearChoice();
        years->choose(int(years->values().indexOf(QString::number(year))));
        ASSERT_EQ(model().year(), year);
    }

    FakeServices fake;
    QSet<QString> failingStarts;
    int startFeedRequests = 0;
    std::unique_ptr<app::App> vellora;
};

} // namespace

TEST_F(TimelineWindow, AWeekBoxLoadsItsWeekAndPlaybackStartsOnItsFirstDay)
{
    chooseYear(2024);
    click("week-2-1"); // 8-14 March
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::Loading);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return idle() && model().weekMark(2, 1) == ui::TimelineModel::Active; }));
    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    EXPECT_EQ(usgs[0].queryValue("starttime"), "2024-03-08");
    EXPECT_EQ(usgs[0].queryValue("endtime"), "2024-03-15");
    EXPECT_EQ(fake.requests(Service::EmscQuery).size(), 1);
    EXPECT_EQ(period(), "8-14 March 2024");
    EXPECT_EQ(status(), "8-14 March 2024 · 7 records");
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 7u);
    EXPECT_EQ(timeline().playback().playDate(), QDate(2024, 3, 8));

    // A month label marks the month and all its boxes; a 60-day range asks in three pieces.
    fake.clearRequests();
    click("month-1");
    EXPECT_TRUE(model().monthActive(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(period(), "February 2024");
    EXPECT_EQ(model().weekMark(1, 4), ui::TimelineModel::Active); // the leap day's box
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::None);
    saveShot("timeline-month");
    // A language change relabels the bar in place, keeping the marks; the period line and the
    // status line's record count are written again in the new language.
    vellora->shell().applyLanguage("tr");
    EXPECT_EQ(period(), QString::fromUtf8("Şubat 2024"));
    EXPECT_EQ(status(), QString::fromUtf8("Şubat 2024 · 29 kayıt"));
    EXPECT_EQ(model().months()[1].toMap()["title"].toString(), "Şubat 2024 — tüm ayı seç")
        << model().months()[1].toMap()["title"].toString().toStdString();
    EXPECT_EQ(model().months()[1].toMap()["label"].toString(), "Şub");
    EXPECT_TRUE(model().monthActive(1));
    vellora->shell().applyLanguage("en");
    fake.clearRequests();
    timeline().loadCustomRange({QDate(2024, 1, 1), QDate(2024, 3, 1)}, "sixty days");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 3);
    EXPECT_EQ(fake.requests(Service::EmscQuery).size(), 3);
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 60u);
}

TEST_F(TimelineWindow, AFailedRangeKeepsTheMarkersAndSaysSo)
{
    chooseYear(2024);
    click("week-0-0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    const quakes::FeatureList before = vellora->quakeData().allFeatures;
    const int drawnBefore = int(vellora->quakeLayer().visuals().markers.quakeRecords.size());
    ASSERT_GT(drawnBefore, 0);

    failingStarts << "2024-01-08";
    click("week-0-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(status(), "⚠️ Couldn't fetch data for this period");
    EXPECT_EQ(period(), "8-14 January 2024") << "the label already shows the new period";
    EXPECT_EQ(vellora->quakeData().allFeatures, before);
    EXPECT_EQ(int(vellora->quakeLayer().visuals().markers.quakeRecords.size()), drawnBefore);
    EXPECT_EQ(model().weekMark(0, 1), ui::TimelineModel::Active) << "the loading mark goes either way";
}

TEST_F(TimelineWindow, TheWholeYearKeepsTheFilterInItsLabelButFetchesEveryMagnitude)
{
    chooseYear(2024);
    vellora->shell().quakeDisplay()->setMinMagnitude(4.5);
    click("yearLabelBtn");
    EXPECT_TRUE(model().yearActive());
    EXPECT_TRUE(model().monthActive(11));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 20000));
    EXPECT_EQ(period(), "2024 (whole year, M4.5-10.0)");
    const auto usgs = fake.requests(Service::UsgsQuery);
    EXPECT_EQ(usgs.size(), 15); // 366 days in pieces of 25
    for (const auto& request : usgs)
        EXPECT_TRUE(request.queryValue("minmagnitude").isEmpty() ||
                    request.queryValue("minmagnitude") == "0");
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 366u);
}

TEST_F(TimelineWindow, YearArrowsStopAt1970AndAtThisYear)
{
    const int thisYear = QDate::currentDate().year();
    EXPECT_EQ(model().year(), thisYear);
    EXPECT_FALSE(item("yearNext")->isEnabled());
    EXPECT_TRUE(item("yearPrev")->isEnabled());

    chooseYear(1970);
    EXPECT_FALSE(item("yearPrev")->isEnabled());
    click("yearNext");
    EXPECT_EQ(model().year(), 1971);
    EXPECT_EQ(period(), "–");
    EXPECT_TRUE(fake.requests(Service::UsgsQuery).isEmpty()) << "changing the year fetches nothing";
}

TEST_F(TimelineWindow, LiveFeedsHighlightTheirTrailingWindow)
{
    // Start-up showed the weekly feed as the last 7 days.
    const QDate today = QDate::currentDate();
    auto boxOf = [&](const QDate& day) {
        const auto& boxes = model().weekBoxes(day.month() - 1);
        for (std::size_t w = 0; w < boxes.size(); ++w)
            if (::timeline::containsDay(boxes[w].period, day)) return int(w);
        return -1;
    };
    EXPECT_EQ(model().weekMark(today.month() - 1, boxOf(today)), ui::TimelineModel::Active);

    vellora->shell().feedChoice()->choose(int(vellora->shell().feedChoice()->values().indexOf("all_day")));
    EXPECT_EQ(period(), "Last 1 days");
    EXPECT_EQ(vellora->shell().time()->dayTrailLength(), 1);
    EXPECT_EQ(model().weekMark(today.month() - 1, boxOf(today)), ui::TimelineModel::Active);
    const QDate old = today.addDays(-20);
    if (old.year() == today.year()) {
        EXPECT_EQ(model().weekMark(old.month() - 1, boxOf(old)), ui::TimelineModel::None);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(fake.requests(Service::UsgsFeed).size(), 1);
}

TEST_F(TimelineWindow, PlaybackStepsThroughCachedDaysWithoutAskingAgain)
{
    chooseYear(2024);
    click("speed4");
    EXPECT_EQ(timeline().playback().speed(), 4);
    timeline().playback().setPlayDate(QDate(2024, 5, 1));
    click("playForward");
    EXPECT_EQ(model().playDirection(), 1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return timeline().playback().playDate() >= QDate(2024, 5, 6); }, 20000));
    click("playPause");
    EXPECT_EQ(model().playDirection(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    // The trail holds the last 7 days played; the shown day's box is marked.
    const auto& trail = vellora->quakeLayer().trail().dayHistory;
    ASSERT_FALSE(trail.empty());
    EXPECT_EQ(trail.back().date, quakes::dayCacheKey(*timeline().playback().playDate()));
    EXPECT_EQ(model().weekMark(4, 0), ui::TimelineModel::Active);
    EXPECT_EQ(period(), "6 May 2024");

    // The two days after the last one shown were fetched ahead.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quakes::hasCachedDay(vellora->quakeData().dayCache, "2024-05-08"); }));
    fake.clearRequests();
    timeline().playback().setPlayDate(QDate(2024, 5, 1));
    click("playForward");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return timeline().playback().playDate() >= QDate(2024, 5, 4); }, 20000));
    timeline().stopPlayback();
    for (const auto& r : fake.requests(Service::UsgsQuery))
        ADD_FAILURE() << "asked again for " << r.queryValue("starttime").toStdString();
    EXPECT_TRUE(status().startsWith("⚡") || status().endsWith("(that day)")) << status().toStdString();
}

TEST_F(TimelineWindow, AFailedDayIsReportedAndPlaybackGoesOn)
{
    failingStarts << "2023-07-02";
    timeline().playback().setSpeed(4);
    timeline().playback().setPlayDate(QDate(2023, 7, 1));
    timeline().playback().play(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return status() == "⚠️ Couldn't fetch data for this day"; }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return timeline().playback().playDate() >= QDate(2023, 7, 4); }, 10000));
    EXPECT_TRUE(timeline().playback().running());
    timeline().stopPlayback();
    EXPECT_EQ(model().year(), 2023) << "playback took the bar to the year it shows";
}

TEST_F(TimelineWindow, SpacePlaysWhenTheGlobeHasTheKeyboard)
{
    QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, QPoint(720, 400));
    QTest::keyClick(vellora->window(), Qt::Key_Space);
    EXPECT_TRUE(timeline().playback().running());
    EXPECT_EQ(timeline().playback().direction(), 1);
    timeline().stopPlayback();
    // Picking a week stops a running playback.
    timeline().playback().setPlayDate(QDate(2020, 1, 1));
    timeline().playback().play(-1);
    click("week-0-0");
    EXPECT_FALSE(timeline().playback().running());
}

TEST_F(TimelineWindow, TheDayRangeReleaseLoadsTheTrailingDays)
{
    ui::TimeSettings& settings = *vellora->shell().time();
    settings.setDayTrailLength(3);
    settings.commitDayTrailLength();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.requests(Service::UsgsQuery).isEmpty() && idle(); }));
    const QDate today = QDate::currentDate();
    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    EXPECT_EQ(usgs[0].queryValue("starttime"), ::timeline::isoDate(today.addDays(-2)));
    EXPECT_EQ(usgs[0].queryValue("endtime"), ::timeline::isoDate(today.addDays(1)));
    EXPECT_EQ(vellora->quakeLayer().trail().dayHistory.size(), 3u);
    EXPECT_EQ(period(), "Last 3 days");
    EXPECT_EQ(timeline().playback().playDate(), today);

    // Moving the slider trims the trail at once, without a load.
    fake.clearRequests();
    settings.setDayTrailLength(1);
    EXPECT_EQ(vellora->quakeLayer().trail().dayHistory.size(), 1u);
    EXPECT_TRUE(fake.requests(Service::UsgsQuery).isEmpty());
}

TEST_F(TimelineWindow, LinksSwitchLayersUnrollTheMapFlyAndLoadTheirRange)
{
    EXPECT_FALSE(timeline().applyDeepLink(QString("?zoom=3&layers=foo"), 0));

    const QVector3D targetBefore = vellora->view().camera().controls.target;
    ASSERT_TRUE(timeline().applyDeepLink(QString("?layers=plates,foo&flat=1&at=0,60"), 0));
    EXPECT_TRUE(vellora->shell().layers()->isOn("plateBoundariesToggle"));
    EXPECT_TRUE(vellora->world().morph.flatMode);
    // The flight waits for the unrolling.
    EXPECT_EQ(vellora->view().camera().controls.target, targetBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vellora->view().camera().controls.target.x() > 0.5f; }, 5000));

    // A range with a floor above 9 asks the services for M9+.
    ASSERT_TRUE(timeline().applyDeepLink(QString("?days=7&minmag=12"), 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsQuery).isEmpty(); }));
    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    EXPECT_EQ(usgs[0].queryValue("minmagnitude"), "9");
    EXPECT_EQ(usgs[0].queryValue("starttime"), ::timeline::isoDate(QDate::currentDate().addDays(-6)));
    EXPECT_EQ(period(), "Last 7 days · M9+");
}

class StartLinkWindow : public TimelineWindow
{
  protected:
    void SetUp() override { start("?days=30&layers=slab,volcanoes"); }
};

TEST_F(StartLinkWindow, TheStartLinkLoadsItsRangeInsteadOfTheWeeklyFeed)
{
    EXPECT_TRUE(vellora->startLinkApplied());
    EXPECT_EQ(period(), "Last 30 days");
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 30u);
    EXPECT_EQ(startFeedRequests, 0);
    // The layers follow after the start delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vellora->shell().layers()->isOn("slabToggle"); }, 5000));
    EXPECT_TRUE(vellora->shell().layers()->isOn("volcanoesToggle"));
}

class NarrowTimelineWindow : public TimelineWindow
{
  protected:
    void SetUp() override { start({}, QSize(390, 844)); }
};

TEST_F(NarrowTimelineWindow, TheMonthGridSitsAboveTheControlsAndTakesClicks)
{
    QQuickItem* months = item("timeline-months");
    QQuickItem* feed = item("feedSelectWrap");
    ASSERT_TRUE(months && feed);
    const QRectF monthsRect = months->mapRectToScene(QRectF(0, 0, months->width(), months->height()));
    const QRectF feedRect = feed->mapRectToScene(QRectF(0, 0, feed->width(), feed->height()));
    EXPECT_LE(monthsRect.bottom(), feedRect.top());
    EXPECT_LE(monthsRect.right(), 390);
    EXPECT_EQ(item("week-2-0")->height(), 20);

    chooseYear(2024);
    click("month-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_TRUE(model().monthActive(2));
    EXPECT_EQ(period(), "March 2024");
    saveShot("timeline-narrow");
}

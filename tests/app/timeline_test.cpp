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
#include <functional>
#include <gtest/gtest.h>
#include <optional>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

using Service = FakeServices::Service;
using Reply = FakeServices::Reply;

// Builds the body the fake USGS query service sends back: one earthquake Feature per day from the
// start date up to, but not including, the end date, each at 12:00 UTC. The end is cut to its
// first 10 characters, so an end time that carries a clock part still parses as a date. For
// example, 2024-03-08 to 2024-03-15 gives seven features, 8 to 14 March. The magnitude is 2 plus
// the day of the month modulo 5, so the 8th gets 5.
QByteArray eventsOfDays(const QString& startIso, const QString& endIso)
{
    const auto start = quakes::parseIsoDate(startIso);
    const auto end = quakes::parseIsoDate(endIso.left(10));
    QByteArrayList features;
    // If either date fails to parse, no features are added and the result is an empty
    // FeatureCollection, not an error.
    if (start && end)
        for (QDate d = *start; d < *end; d = d.addDays(1)) {
            // Noon keeps each event inside its own day in UTC. Day-keyed caches and week boxes
            // then count exactly one event per day.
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
    // The features are joined with commas between the brackets, so zero features still give valid
    // JSON.
    return R"({"type":"FeatureCollection","features":[)" + features.join(',') + "]}";
}

// The fixture runs the whole app against FakeServices on loopback, with a handler driven by the
// fields at the bottom. Those fields are feedReply, failingStarts and emptyStarts. Tests change
// them to make later requests fail or come back empty. The helpers read UI state through the
// shell's models and find QML items by objectName.
class TimelineWindow : public ::testing::Test
{
  protected:
    // An empty link starts the app on its default weekly feed. Subclasses override SetUp to set
    // fields before calling start with their own link or size.
    void SetUp() override { start({}); }

    // With VELLORA_TEST_SHOTS set to a folder, the window as the test left it is saved there.
    void saveShot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELLORA_TEST_SHOTS");
        if (dir.isEmpty()) return;
        // grabWindow reads the rendered frame, so the shot shows what the test left on screen, not
        // a fresh render.
        vellora->window()->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Starts the fake services, points the app's USGS, EMSC and EONET URLs at them and waits until
    // start-up has loaded data and the boot console is removed. It then records and clears the
    // requests, so each test only sees its own. The ASSERTs return from this helper on failure.
    // gtest then skips the test body, because the fatal failure happened in SetUp.
    void start(const QString& link, QSize size = QSize(1000, 700))
    {
        ASSERT_TRUE(fake.start());
        // The handler captures this, so each reply reads the fixture fields as they are at the
        // time of the request. A test can therefore change them between actions without restarting
        // the app.
        fake.setHandler([this](const FakeServices::Request& request) -> std::optional<Reply> {
            // EMSC queries always come back empty, so feature counts in the tests come only from
            // the USGS query answers.
            if (request.service == Service::EmscQuery)
                return Reply::json(R"({"type":"FeatureCollection","features":[]})");
            // An empty feedReply is returned as std::nullopt, the same result given for services
            // not handled here.
            if (request.service == Service::UsgsFeed) return feedReply;
            if (request.service != Service::UsgsQuery) return std::nullopt;
            const QString startIso = request.queryValue("starttime");
            // Failure is checked before emptiness, so a start date found in both sets gives HTTP
            // 500.
            if (failingStarts.contains(startIso)) return Reply::error(500);
            if (emptyStarts.contains(startIso))
                return Reply::json(R"({"type":"FeatureCollection","features":[]})");
            // Every other range is answered by eventsOfDays. A range of N days therefore yields
            // exactly N features, which the size checks in the tests rely on.
            return Reply::json(eventsOfDays(startIso, request.queryValue("endtime")));
        });
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        options.link = link;
        options.license = startLicense;
        // English whatever an earlier test of this process stored.
        options.lang = QStringLiteral("en");
        options.windowSize = size;
        // Reduced motion is requested so that animations do not stretch the waits below.
        options.reducedMotion = true;
        vellora = std::make_unique<app::App>(options);
        ASSERT_TRUE(vellora->start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vellora->window()));
        // Start-up has loaded its data and the console is gone, so clicks reach the bar.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !vellora->shell().stats()->loading() && dataLoaded(); }, 20000));
        // The console is dismissed by hand and then waited on until its stage is Removed. Until
        // then it sits over the bar and would take the clicks.
        vellora->startup().console()->dismiss();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; }, 30000));
        // The feed count is kept before clearRequests. StartLinkWindow can then check that a start
        // link skipped the weekly feed.
        startFeedRequests = int(fake.requests(Service::UsgsFeed).size());
        fake.clearRequests();
    }

    bool dataLoaded() const
    {
        // A request having been made counts as loaded, even if it failed. FailedStartWindow's
        // start, with a 502 feed, still gets past the wait in start.
        return !fake.requests(Service::UsgsFeed).isEmpty() || !fake.requests(Service::UsgsQuery).isEmpty();
    }
    bool idle() const { return !vellora->shell().stats()->loading(); }
    QString status() const { return vellora->shell().stats()->statusText(); }
    QString period() const { return vellora->shell().stats()->periodLabel(); }
    ui::TimelineModel& model() { return *vellora->shell().timeline(); }
    app::Timeline& timeline() { return vellora->timeline(); }

    // findItem searches from the window's content item by object name. The result is null when no
    // item has that name, and callers check for that.
    QQuickItem* item(const QString& name) { return findItem(vellora->window()->contentItem(), name); }
    // Clicks the centre of a named item through the window, the way a user would. The item must
    // exist, be visible and be enabled. Otherwise the helper fails with the name in the message.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << name.toStdString();
        // Boxes made for a new year are placed at the next polish; place them now.
        QList<QQuickItem*> chain;
        // The chain is built by prepending, so it runs from the root down to the target. Polishing
        // in that order lays out each parent before its children, so the target's scene position
        // is final before it is mapped.
        for (QQuickItem* p = target; p; p = p->parentItem())
            chain.prepend(p);
        for (QQuickItem* p : chain)
            p->ensurePolished();
        const QPoint centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        // The click is sent at scene coordinates, so anything drawn above the target at that point
        // would get it instead. The console is removed in start for this reason.
        QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, centre);
    }
    // Chooses a year through the year list, by index of its text. If the year is not in the list,
    // indexOf gives -1 and the ASSERT on the model's year fails.
    void chooseYear(int year)
    {
        ui::ChoiceList* years = vellora->shell().yearChoice();
        years->choose(int(years->values().indexOf(QString::number(year))));
        ASSERT_EQ(model().year(), year);
    }

    // An item counts as shown only if it exists and is visible. A missing name is false, not a
    // failure.
    bool shown(const QString& name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    // Read by start into options.license, so a subclass must set it before calling start.
    bool startLicense = false; // the start argument's fragment was #license
    FakeServices fake;
    std::optional<Reply> feedReply; // how the weekly feed answers; nothing: the fixture
    QSet<QString> failingStarts;
    QSet<QString> emptyStarts;
    // Number of feed requests made during start-up, taken before the request log is cleared.
    int startFeedRequests = 0;
    std::unique_ptr<app::App> vellora;
};

} // namespace

TEST_F(TimelineWindow, AWeekBoxLoadsItsWeekAndPlaybackStartsOnItsFirstDay)
{
    chooseYear(2024);
    // Week boxes appear to be named week-<month index>-<box index>, with boxes of seven days from
    // the 1st. Month index 2, box 1 is March 8 to 14.
    click("week-2-1"); // 8-14 March
    // The box is marked Loading right after the click, before the fake answers. The wait below
    // then sees it turn Active.
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::Loading);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return idle() && model().weekMark(2, 1) == ui::TimelineModel::Active; }));
    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    EXPECT_EQ(usgs[0].queryValue("starttime"), "2024-03-08");
    // The end time is the day after the last one shown, so the fake's exclusive end gives seven
    // days and seven records.
    EXPECT_EQ(usgs[0].queryValue("endtime"), "2024-03-15");
    EXPECT_EQ(fake.requests(Service::EmscQuery).size(), 1);
    EXPECT_EQ(period(), "8-14 March 2024");
    EXPECT_EQ(status(), "8-14 March 2024 · 7 records");
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 7u);
    // Playback is set to the first day of the picked week.
    EXPECT_EQ(timeline().playback().playDate(), QDate(2024, 3, 8));

    // A month label marks the month and all its boxes; a 60-day range asks in three pieces.
    fake.clearRequests();
    click("month-1");
    EXPECT_TRUE(model().monthActive(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(period(), "February 2024");
    // Box 4 of February (month index 1) starts on the 29th, and 2024 is a leap year, so it holds
    // the leap day. The March box picked earlier loses its mark.
    EXPECT_EQ(model().weekMark(1, 4), ui::TimelineModel::Active); // the leap day's box
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::None);
    saveShot("timeline-month");
    // A language change relabels the bar in place, keeping the marks; the period line, written by
    // the pick, keeps its text until the next one, and the status line asks for a pick.
    vellora->shell().applyLanguage("tr");
    EXPECT_EQ(period(), "February 2024");
    EXPECT_EQ(status(), "Bir hafta ya da ay seçin");
    EXPECT_EQ(model().months()[1].toMap()["title"].toString(), "Şubat 2024 — tüm ayı seç")
        << model().months()[1].toMap()["title"].toString().toStdString();
    EXPECT_EQ(model().months()[1].toMap()["label"].toString(), "Şub");
    EXPECT_TRUE(model().monthActive(1));
    vellora->shell().applyLanguage("en");
    fake.clearRequests();
    // January 1 to March 1, 2024 is 31 + 29 = 60 days. The app splits it into three requests to
    // each service, and the fake's one event per day gives 60 features.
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
    // The feature list is copied before the failing pick. The equality check below then shows that
    // a failure leaves the data as it was.
    const quakes::FeatureList before = vellora->quakeData().allFeatures;
    const int drawnBefore = int(vellora->quakeLayer().visuals().markers.quakeRecords.size());
    ASSERT_GT(drawnBefore, 0);

    // Week box 1 of January asks from 2024-01-08, so only that request fails.
    failingStarts << "2024-01-08";
    click("week-0-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(status(), "⚠️ Couldn't fetch data for this period");
    EXPECT_EQ(period(), "8-14 January 2024") << "the label already shows the new period";
    EXPECT_EQ(vellora->quakeData().allFeatures, before);
    EXPECT_EQ(int(vellora->quakeLayer().visuals().markers.quakeRecords.size()), drawnBefore);
    // The box ends Active even though its load failed.
    EXPECT_EQ(model().weekMark(0, 1), ui::TimelineModel::Active) << "the loading mark goes either way";
}

TEST_F(TimelineWindow, TheWholeYearKeepsTheFilterInItsLabelButFetchesEveryMagnitude)
{
    chooseYear(2024);
    // The minimum magnitude is raised before the whole-year pick. The label must then show the
    // range while the requests do not filter.
    vellora->shell().quakeDisplay()->setMinMagnitude(4.5);
    click("yearLabelBtn");
    EXPECT_TRUE(model().yearActive());
    EXPECT_TRUE(model().monthActive(11));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 20000));
    EXPECT_EQ(period(), "2024 (whole year, M4.5-10.0)");
    const auto usgs = fake.requests(Service::UsgsQuery);
    // 366 days in pieces of 25 is 14 full pieces plus one of 16, so 15 requests.
    EXPECT_EQ(usgs.size(), 15); // 366 days in pieces of 25
    for (const auto& request : usgs)
        EXPECT_TRUE(request.queryValue("minmagnitude").isEmpty() ||
                    request.queryValue("minmagnitude") == "0");
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 366u);
}

TEST_F(TimelineWindow, YearArrowsStopAt1970AndAtThisYear)
{
    // Read at run time, so the bounds checked here move with the calendar.
    const int thisYear = QDate::currentDate().year();
    EXPECT_EQ(model().year(), thisYear);
    EXPECT_FALSE(item("yearNext")->isEnabled());
    EXPECT_TRUE(item("yearPrev")->isEnabled());

    chooseYear(1970);
    EXPECT_FALSE(item("yearPrev")->isEnabled());
    // From 1970 the forward arrow is enabled again and moves one year.
    click("yearNext");
    EXPECT_EQ(model().year(), 1971);
    EXPECT_EQ(period(), "Last 7 days") << "the globe still shows the week start-up loaded";
    EXPECT_TRUE(fake.requests(Service::UsgsQuery).isEmpty()) << "changing the year fetches nothing";
}

TEST_F(TimelineWindow, LiveFeedsHighlightTheirTrailingWindow)
{
    // Start-up showed the weekly feed as the last 7 days.
    const QDate today = QDate::currentDate();
    // Returns the index of the week box in the day's month that contains the day, or -1 if none
    // does. weekMark would be called with that -1 in such a case.
    auto boxOf = [&](const QDate& day) {
        const auto& boxes = model().weekBoxes(day.month() - 1);
        for (std::size_t w = 0; w < boxes.size(); ++w)
            if (::timeline::containsDay(boxes[w].period, day)) return int(w);
        return -1;
    };
    EXPECT_EQ(model().weekMark(today.month() - 1, boxOf(today)), ui::TimelineModel::Active);

    // Switching the feed choice to the one-day feed must shorten the day trail to 1 and keep
    // today's box marked.
    vellora->shell().feedChoice()->choose(int(vellora->shell().feedChoice()->values().indexOf("all_day")));
    EXPECT_EQ(period(), "Last 1 days");
    EXPECT_EQ(vellora->shell().time()->dayTrailLength(), 1);
    EXPECT_EQ(model().weekMark(today.month() - 1, boxOf(today)), ui::TimelineModel::Active);
    const QDate old = today.addDays(-20);
    // The check on a day 20 days back is made only when that day falls in the current year. The
    // bar shows the current year, so earlier boxes are not on it.
    if (old.year() == today.year()) {
        EXPECT_EQ(model().weekMark(old.month() - 1, boxOf(old)), ui::TimelineModel::None);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    // Exactly one feed request is expected after the switch, which also means the start-up
    // requests were cleared.
    EXPECT_EQ(fake.requests(Service::UsgsFeed).size(), 1);
}

TEST_F(TimelineWindow, TheTimeRangeListNamesWhatIsShownAndTheLiveWeekIsOneChoiceAway)
{
    ui::ChoiceList& feeds = *vellora->shell().feedChoice();
    auto feedLabel = [&] { return item("feedSelectLabel")->property("text").toString(); };
    const int week = int(feeds.values().indexOf("all_week"));
    ASSERT_EQ(feeds.currentIndex(), week);
    const QString liveWeek = feedLabel();

    // Each case shows a period that is not a live feed, in a different way. After that, the feed
    // list must show no choice and the label "Custom period".
    struct Case
    {
        const char* kind;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"a week box", [&] { click("week-0-0"); }},
        {"a month", [&] { click("month-1"); }},
        {"the trailing days of the day range",
         [&] {
             vellora->shell().time()->setDayTrailLength(3);
             vellora->shell().time()->commitDayTrailLength();
         }},
        {"a link", [&] { timeline().applyDeepLink(QString("?days=30"), 0); }},
        {"a day of playback", [&] { timeline().loadDayData(QDate(2024, 6, 1), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The year is chosen again on each pass, because picking the live week below moves the bar
        // back to the current year.
        chooseYear(2024);
        fake.clearRequests();
        c.show();
        // The wait needs a USGS query, not only idle. Idle can already be true before the request
        // from the case is sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsQuery).isEmpty(); }));
        EXPECT_EQ(feeds.currentIndex(), -1);
        EXPECT_EQ(feedLabel(), "Custom period");

        // The live week, chosen again, loads the feed and names it.
        fake.clearRequests();
        feeds.choose(week);
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsFeed).isEmpty(); }));
        EXPECT_EQ(feedLabel(), liveWeek);
        EXPECT_EQ(period(), "Last 7 days");
        // Picking the live feed also moves the bar back to the current year.
        EXPECT_EQ(model().year(), QDate::currentDate().year());
    }
    // Choosing the window already shown loads it again (the way to retry a failed one).
    fake.clearRequests();
    // The index is the same as the current one. A load must still follow, which is what makes this
    // the way to retry.
    feeds.choose(week);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsFeed).isEmpty(); }));
    EXPECT_EQ(fake.requests(Service::UsgsFeed).size(), 1);
}

TEST_F(TimelineWindow, AnotherYearOnTheBarKeepsThePeriodShownAndItsMarks)
{
    chooseYear(2024);
    click("week-2-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    fake.clearRequests();
    // Moving to another year changes what the bar shows, not the loaded period. The March box only
    // shows its mark again once 2024 is back.
    chooseYear(2023);
    EXPECT_EQ(period(), "8-14 March 2024");
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::None);
    chooseYear(2024);
    EXPECT_EQ(model().weekMark(2, 1), ui::TimelineModel::Active);
    EXPECT_EQ(period(), "8-14 March 2024");
    // No query is made for the year changes; the marks come back from state already held.
    EXPECT_TRUE(fake.requests(Service::UsgsQuery).isEmpty());
}

TEST_F(TimelineWindow, PlaybackStepsThroughCachedDaysWithoutAskingAgain)
{
    chooseYear(2024);
    // The speed is set through its button before the start date, so the run below covers five days
    // quickly.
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
    // The newest trail entry is the day playback stopped on, in the same key form the day cache
    // uses.
    EXPECT_EQ(trail.back().date, quakes::dayCacheKey(*timeline().playback().playDate()));
    // May is month index 4 and box 0 covers May 1 to 7, which holds the day shown.
    EXPECT_EQ(model().weekMark(4, 0), ui::TimelineModel::Active);
    EXPECT_EQ(period(), "6 May 2024");

    // The two days after the last one shown were fetched ahead.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quakes::hasCachedDay(vellora->quakeData().dayCache, "2024-05-08"); }));
    fake.clearRequests();
    // The replay of May 1 to 4 covers days fetched in the first run, so any USGS query made now
    // fails the test with its start date.
    timeline().playback().setPlayDate(QDate(2024, 5, 1));
    click("playForward");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return timeline().playback().playDate() >= QDate(2024, 5, 4); }, 20000));
    timeline().stopPlayback();
    for (const auto& r : fake.requests(Service::UsgsQuery))
        ADD_FAILURE() << "asked again for " << r.queryValue("starttime").toStdString();
    // Either status form is accepted, since the line shown depends on how the last day was served.
    EXPECT_TRUE(status().startsWith("⚡") || status().endsWith("(that day)")) << status().toStdString();
}

TEST_F(TimelineWindow, AFailedDayIsReportedAndPlaybackGoesOn)
{
    // Only the request for July 2 fails. Playback starts on July 1 and must report the failure and
    // go on to July 4.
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
    // Playback started from 2023 without any year picked on the bar. The bar now showing 2023
    // shows that playback moved it.
    EXPECT_EQ(model().year(), 2023) << "playback took the bar to the year it shows";
}

TEST_F(TimelineWindow, SpacePlaysWhenTheGlobeHasTheKeyboard)
{
    // The click lands on the globe area of the 1000 by 700 window, so the globe holds keyboard
    // focus for the Space key.
    QTest::mouseClick(vellora->window(), Qt::LeftButton, {}, QPoint(720, 400));
    QTest::keyClick(vellora->window(), Qt::Key_Space);
    EXPECT_TRUE(timeline().playback().running());
    EXPECT_EQ(timeline().playback().direction(), 1);
    timeline().stopPlayback();
    // Picking a week stops a running playback.
    timeline().playback().setPlayDate(QDate(2020, 1, 1));
    // Playback runs backwards from 2020 so that it is running when the week box is clicked.
    timeline().playback().play(-1);
    click("week-0-0");
    EXPECT_FALSE(timeline().playback().running());
}

TEST_F(TimelineWindow, TheDayRangeReleaseLoadsTheTrailingDays)
{
    ui::TimeSettings& settings = *vellora->shell().time();
    settings.setDayTrailLength(3);
    // setDayTrailLength alone only trims; commitDayTrailLength is what starts the load.
    settings.commitDayTrailLength();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.requests(Service::UsgsQuery).isEmpty() && idle(); }));
    const QDate today = QDate::currentDate();
    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    // A three-day trail ends today, so it starts two days back, and the exclusive end is tomorrow:
    // today minus 2 up to today plus 1 gives three days.
    EXPECT_EQ(usgs[0].queryValue("starttime"), ::timeline::isoDate(today.addDays(-2)));
    EXPECT_EQ(usgs[0].queryValue("endtime"), ::timeline::isoDate(today.addDays(1)));
    EXPECT_EQ(vellora->quakeLayer().trail().dayHistory.size(), 3u);
    EXPECT_EQ(period(), "Last 3 days");
    EXPECT_EQ(timeline().playback().playDate(), today);

    // Moving the slider trims the trail at once, without a load.
    fake.clearRequests();
    // A shorter trail is cut from the days already held. No request is made and the trail size
    // changes before any wait.
    settings.setDayTrailLength(1);
    EXPECT_EQ(vellora->quakeLayer().trail().dayHistory.size(), 1u);
    EXPECT_TRUE(fake.requests(Service::UsgsQuery).isEmpty());
}

TEST_F(TimelineWindow, LinksSwitchLayersUnrollTheMapFlyAndLoadTheirRange)
{
    // The result is false for a link carrying zoom and an unknown layer.
    EXPECT_FALSE(timeline().applyDeepLink(QString("?zoom=3&layers=foo"), 0));

    const QVector3D targetBefore = vellora->view().camera().controls.target;
    // This link is accepted although it names the unknown layer foo along with plates.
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
    // Seven days ending today start six days back.
    EXPECT_EQ(usgs[0].queryValue("starttime"), ::timeline::isoDate(QDate::currentDate().addDays(-6)));
    EXPECT_EQ(period(), "Last 7 days · M9+");
}

TEST_F(TimelineWindow, AFailedLoadSaysWhyAndRetryRecovers)
{
    struct Case
    {
        const char* kind;
        std::function<void()> fail;
        const char* text;
    };
    // A reference, so the no-network case can change the live endpoint. The original URL is kept
    // in service so that each pass can put it back.
    net::Endpoints& endpoints = vellora->quakeData().endpoints;
    const QUrl service = endpoints.usgs;
    const Case cases[] = {
        {"a service error", [&] { feedReply = Reply::error(503); },
         "The earthquake service answered with an error (HTTP 503)."},
        {"a broken answer", [&] { feedReply = Reply::broken(); },
         "The earthquake service sent an answer that could not be read."},
        {"no answer in time",
         [&] {
             feedReply = Reply::noAnswer();
             // The timeout is cut to 400 ms so the no-answer case does not wait the full default.
             // It is set back to quakes::USGS_TIMEOUT_MS before the retry.
             vellora->quakeData().usgsTimeoutMs = 400;
         },
         "The earthquake service did not answer in time."},
        // Nothing listens on port 1 of this machine.
        {"no network", [&] { endpoints.usgs = QUrl("http://127.0.0.1:1"); },
         "No network connection: the earthquake service could not be reached."},
    };
    ui::ChoiceList& feeds = *vellora->shell().feedChoice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.fail();
        // The live week chosen again asks again (also after a failed start).
        feeds.choose(int(feeds.values().indexOf("all_week")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && shown("loadFailureCard"); }, 20000));
        EXPECT_EQ(item("loadFailureText")->property("text").toString(), c.text);
        EXPECT_TRUE(shown("loadRetry"));
        EXPECT_TRUE(shown("recentPanel")) << "the list picker stays in reach";
        // &c - cases is the index of the case, 0 to 3, which keeps the four shot names apart.
        saveShot(QStringLiteral("failure-card-%1").arg(&c - cases));

        // The service recovers: Retry loads the week and the card goes.
        feedReply.reset();
        endpoints.usgs = service;
        vellora->quakeData().usgsTimeoutMs = quakes::USGS_TIMEOUT_MS;
        fake.clearRequests();
        click("loadRetry");
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !shown("loadFailureCard"); }, 20000));
        EXPECT_EQ(fake.requests(Service::UsgsFeed).size(), 1);
        EXPECT_FALSE(vellora->quakeData().allFeatures->empty());
        EXPECT_FALSE(vellora->quakeLayer().visuals().markers.quakeRecords.empty());
    }

    // A failed range: the card says it in the user's language, and offers the built-in catalogue.
    vellora->shell().applyLanguage("tr");
    chooseYear(2024);
    // Week box 0 of January starts on 2024-01-01, so that request fails with HTTP 500.
    failingStarts << "2024-01-01";
    click("week-0-0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && shown("loadFailureCard"); }, 20000));
    EXPECT_EQ(item("loadFailureText")->property("text").toString(),
              "Deprem servisi bir hatayla yanıt verdi (HTTP 500).");
    // The catalogue button on the card switches the recent list to historical_quakes.
    click("loadFailureCatalogue");
    EXPECT_EQ(vellora->shell().stats()->listChoice()->currentValue(), "historical_quakes");
    // The failure is cleared before Retry, so the retried range loads and the card goes.
    failingStarts.clear();
    click("loadRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !shown("loadFailureCard"); }, 20000));
}

TEST_F(TimelineWindow, AnEmptyPeriodSaysSoAndKeepsTheListPicker)
{
    chooseYear(2024);
    // The week of January 8 returns an empty collection rather than an error. The status must then
    // say so while the failure card stays hidden.
    emptyStarts << "2024-01-08";
    click("week-0-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_EQ(status(), "8-14 January 2024 · no earthquakes in this period");
    EXPECT_TRUE(shown("recentPanel"));
    EXPECT_TRUE(shown("recentListSelectBtn"));
    EXPECT_TRUE(shown("recentEmpty"));
    EXPECT_FALSE(shown("loadFailureCard"));
    saveShot("empty-period");
}

TEST_F(TimelineWindow, AMalformedLinkIsSaidOnTheStatusLine)
{
    // After the range's own report, which would otherwise cover it.
    timeline().applyDeepLink(QString("?days=7&layers=bogus"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsQuery).isEmpty(); }));
    EXPECT_EQ(status(), "⚠️ Parts of the link could not be read and were ignored");
}

class FailedStartWindow : public TimelineWindow
{
  protected:
    // feedReply is set before start, so the start-up feed request already gets HTTP 502.
    void SetUp() override
    {
        feedReply = Reply::error(502);
        start({});
    }
};

TEST_F(FailedStartWindow, AFailedStartOffersRetryAndTheLiveWeekAgain)
{
    EXPECT_TRUE(shown("loadFailureCard"));
    EXPECT_EQ(item("loadFailureText")->property("text").toString(),
              "The earthquake service answered with an error (HTTP 502).");
    // After the failed start, the feed label still names the live week, which is the way to ask
    // again.
    EXPECT_EQ(item("feedSelectLabel")->property("text").toString(), "Last 7 days (all)");
    saveShot("failed-start");
    feedReply.reset();
    click("loadRetry");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !shown("loadFailureCard"); }, 20000));
    EXPECT_FALSE(vellora->quakeLayer().visuals().markers.quakeRecords.empty());
}

TEST_F(TimelineWindow, AHandedOverLicenseFragmentOpensTheNoticeAndKeepsTheQuery)
{
    ui::PanelState& panels = *vellora->shell().panels();
    // Each case is a link with the license fragment. days is the trailing range it should also
    // load, and 0 means the link has no query.
    const struct
    {
        const char* link;
        int days; // the range it loads; 0 for none
    } cases[] = {
        {"vellora:#license", 0}, {"#license", 0}, {"?days=30#license", 30}, {"vellora:?days=3#license", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The modal is closed first, so each case must open the notice itself.
        panels.closeModal();
        fake.clearRequests();
        vellora->openLink(QString::fromLatin1(c.link));
        EXPECT_EQ(panels.modal(), "licenseModal");
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("licenseModal"); }, 5000));
        // Links without a range stop after the notice opens; no load is waited for.
        if (c.days == 0) continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !fake.requests(Service::UsgsQuery).isEmpty(); }));
        EXPECT_EQ(period(), QStringLiteral("Last %1 days").arg(c.days));
    }
}

class LicenseStartWindow : public TimelineWindow
{
  protected:
    void SetUp() override
    {
        // Set before start because start copies it into the options.
        startLicense = true;
        start("?days=30");
    }
};

TEST_F(LicenseStartWindow, TheNoticeOpensAtStartOverTheLinksRange)
{
    EXPECT_EQ(vellora->shell().panels()->modal(), "licenseModal");
    EXPECT_TRUE(shown("licenseModal"));
    EXPECT_EQ(period(), "Last 30 days");
    saveShot("license-at-start");
}

class StartLinkWindow : public TimelineWindow
{
  protected:
    // The start link carries both a range and two layers.
    void SetUp() override { start("?days=30&layers=slab,volcanoes"); }
};

TEST_F(StartLinkWindow, TheStartLinkLoadsItsRangeInsteadOfTheWeeklyFeed)
{
    EXPECT_TRUE(vellora->startLinkApplied());
    EXPECT_EQ(period(), "Last 30 days");
    // Thirty features come from the 30-day range, one per day from the fake.
    EXPECT_EQ(vellora->quakeData().allFeatures->size(), 30u);
    // Zero means start-up never asked for the weekly feed.
    EXPECT_EQ(startFeedRequests, 0);
    // The layers follow after the start delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vellora->shell().layers()->isOn("slabToggle"); }, 5000));
    EXPECT_TRUE(vellora->shell().layers()->isOn("volcanoesToggle"));
}

class NarrowTimelineWindow : public TimelineWindow
{
  protected:
    // 390 by 844 gives a narrow, tall window, which puts the month grid above the controls.
    void SetUp() override { start({}, QSize(390, 844)); }
};

TEST_F(NarrowTimelineWindow, TheMonthGridSitsAboveTheControlsAndTakesClicks)
{
    QQuickItem* months = item("timeline-months");
    QQuickItem* feed = item("feedSelectWrap");
    ASSERT_TRUE(months && feed);
    const QRectF monthsRect = months->mapRectToScene(QRectF(0, 0, months->width(), months->height()));
    const QRectF feedRect = feed->mapRectToScene(QRectF(0, 0, feed->width(), feed->height()));
    // Both rectangles are in scene coordinates. The bottom edge of the grid must not pass below
    // the top edge of the feed selector, and the grid must fit within the 390-pixel width.
    EXPECT_LE(monthsRect.bottom(), feedRect.top());
    EXPECT_LE(monthsRect.right(), 390);
    EXPECT_EQ(item("week-2-0")->height(), 20);

    chooseYear(2024);
    // Month index 2 is March, so the label pick must load March 2024.
    click("month-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }));
    EXPECT_TRUE(model().monthActive(2));
    EXPECT_EQ(period(), "March 2024");
    saveShot("timeline-narrow");
}

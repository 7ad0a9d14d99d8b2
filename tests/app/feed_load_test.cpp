/*
 * Tests the live earthquake load against fake USGS and EMSC services. app::loadLiveFeed fetches
 * one feed key and merges in the EMSC records that duplicate none of the USGS ones. It stores the
 * merged set in QuakeData::allFeatures and reports status and console steps to a
 * RecordingProgress. The fixture pins the clock so the EMSC query window is fixed, and each test
 * waits for the recorder's pendingLoads to reach zero. Later tests cover failures, a time-out,
 * overlapping loads where only the newest replaces the active set, and the data-tier
 * quakes::loadFeed, which hands back a FeedLoad with nobody reporting it.
 */
#include "app/quakelayer/FeedLoad.h"

#include "quakes/IsoDates.h"

#include "LogCapture.h"
#include "QuakeTestEnv.h"
#include "RecordingProgress.h"

#include <optional>

namespace {

using Reply = FakeServices::Reply;
using Service = FakeServices::Service;

// 2024-03-10T12:00:00Z
constexpr qint64 NOW_MS = 1710072000000;

class LiveFeedTest : public QuakeServiceTest
{
  protected:
    void SetUp() override
    {
        QuakeServiceTest::SetUp();
        // The pinned clock fixes both ends of the EMSC query window, which the request check later
        // compares exactly.
        data->nowMs = [] { return NOW_MS; };
        // Captured log lines are static, so they are cleared for each test; otherwise lines from
        // an earlier test could satisfy a check.
        LogCapture::clear();
    }

    void loadAndWait(const QString& key, const app::DrawQuakes& draw = {},
                     const app::CurrentFilter& filter = {})
    {
        // Counting "status " events before the load lets the check after it prove that this load,
        // not an earlier one, posted a status.
        const int endsBefore = int(recorder.events.filter(QStringLiteral("status ")).size());
        app::loadLiveFeed(*data, key, recorder, draw, filter);
        // pendingLoads returns to zero only when the whole load has ended, so the wait covers both
        // services answering or failing.
        ASSERT_TRUE(waitUntil([&] { return recorder.pendingLoads == 0; }));
        EXPECT_GT(recorder.events.filter(QStringLiteral("status ")).size(), endsBefore);
    }

    LogCapture log;
    RecordingProgress recorder;
};

TEST_F(LiveFeedTest, LoadsTheWeekMergedWithTheSupplement)
{
    loadAndWait(QStringLiteral("all_week"));

    // USGS records in delivered order, then the EMSC records that duplicate none of them.
    ASSERT_EQ(data->allFeatures->size(), 7u);
    EXPECT_EQ(data->allFeatures->at(0).id(), QStringLiteral("us7000m1a1"));
    EXPECT_EQ(data->allFeatures->at(5).id(), QStringLiteral("emsc:1612350"));
    EXPECT_EQ(data->allFeatures->at(6).id(), QStringLiteral("emsc:1612361"));

    // The order is fixed: loading status, both console steps started, the record count, then each
    // step's result. USGS reports the displayed count and EMSC its own record count.
    EXPECT_EQ(recorder.events,
              QStringList({"status status_loading", "step usgs feed · all_week", "step emsc euro-med",
                           "status status_records n=7", "ok usgs feed · all_week · 7 events",
                           "ok emsc euro-med · 3 events"}));
    // The two service requests count as a single pending load, not one each.
    EXPECT_EQ(recorder.maxPendingLoads, 1);
    EXPECT_TRUE(LogCapture::lines().contains(
        QStringLiteral("loadFeed:all_week: fetched=7, displayed=7, magRange=1.4-5.2, magnitudeFilter=0-10")));

    const auto feed = fake.requests(Service::UsgsFeed);
    ASSERT_EQ(feed.size(), 1);
    EXPECT_EQ(feed[0].path, QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson"));
    EXPECT_TRUE(feed[0].query.isEmpty());
    const auto emsc = fake.requests(Service::EmscQuery);
    ASSERT_EQ(emsc.size(), 1);
    // The EMSC window runs from one week before the pinned time, as a date only, to the pinned
    // time in full ISO form.
    EXPECT_EQ(emsc[0].query,
              (QList<std::pair<QString, QString>>{
                  {"format", "json"}, {"starttime", "2024-03-03"}, {"endtime", "2024-03-10T12:00:00.000Z"}}));
}

TEST_F(LiveFeedTest, CountsAreThoseDrawnThroughTheMagnitudeFilter)
{
    // The filter changes only what is counted as displayed: 3 of the 7 records lie within 3 to 10.
    const app::CurrentFilter filter = [] { return quakes::MagnitudeFilter{3.0, 10.0}; };
    loadAndWait(QStringLiteral("all_week"), {}, filter);
    EXPECT_EQ(data->allFeatures->size(), 7u); // the filter never removes records from the set
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("status status_records n=3")));
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("ok usgs feed · all_week · 3 events")));
    EXPECT_TRUE(LogCapture::lines().contains(
        QStringLiteral("loadFeed:all_week: fetched=7, displayed=3, magRange=1.4-5.2, magnitudeFilter=3-10")));

    recorder.events.clear();
    int built = 0;
    // A draw callback gets the very list stored in allFeatures. Its return value, here 2, becomes
    // the displayed count in place of the filtered count.
    const app::DrawQuakes draw = [&](const quakes::FeatureList& features) {
        ++built;
        EXPECT_EQ(features, data->allFeatures);
        return 2;
    };
    loadAndWait(QStringLiteral("2.5_week"), draw, filter);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("status status_records n=2")));
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("ok usgs feed · 2.5_week · 2 events")));
}

TEST_F(LiveFeedTest, UsgsFailureEmptiesTheGlobeAndFailsBothSteps)
{
    loadAndWait(QStringLiteral("all_week"));
    ASSERT_FALSE(data->allFeatures->empty());

    // Three USGS failure shapes: an HTTP error, a cut connection, and JSON whose features field is
    // not an array.
    for (const Reply& reply : {Reply::error(500), Reply::broken(), Reply::json("{\"features\":\"x\"}")}) {
        fake.answer(Service::UsgsFeed, reply);
        recorder.events.clear();
        std::optional<std::size_t> drawnSize;
        const app::DrawQuakes draw = [&](const quakes::FeatureList& features) {
            drawnSize = features->size();
            return 0;
        };
        loadAndWait(QStringLiteral("all_week"), draw);
        // A failed load replaces the earlier seven records with an empty set and still draws it,
        // so the globe is emptied rather than left showing old data.
        EXPECT_TRUE(data->allFeatures->empty());
        EXPECT_EQ(drawnSize, 0u);
        // The first three events are the loading status and the two step starts. After them come
        // the error status and a failure for both steps, EMSC included, though its service still
        // answers.
        EXPECT_EQ(recorder.events.mid(3), QStringList({"status status_error_fetch",
                                                       "fail usgs feed · all_week", "fail emsc euro-med"}));
    }
}

TEST_F(LiveFeedTest, ServicesDownFailsCleanly)
{
    // A server is started and then destroyed to get a base URL where nothing listens, so both
    // requests fail to connect.
    auto endpoints = data->endpoints;
    auto down = std::make_unique<FakeServices>();
    ASSERT_TRUE(down->start());
    endpoints.usgs = endpoints.emsc = down->baseUrl();
    down.reset();
    // QuakeData is rebuilt because it takes its endpoints when constructed.
    data = std::make_unique<quakes::QuakeData>(endpoints);
    loadAndWait(QStringLiteral("all_week"));
    EXPECT_TRUE(data->allFeatures->empty());
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("status status_error_fetch")));
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("fail emsc euro-med")));
}

TEST_F(LiveFeedTest, EmscThatNeverAnswersIsAbandonedAfterItsTimeOut)
{
    data->emscTimeoutMs = 250;
    fake.answer(Service::EmscQuery, Reply::noAnswer());
    loadAndWait(QStringLiteral("all_week"));
    // EMSC is given up after 250 ms, leaving only the five USGS records. Its step still ends as ok
    // with zero events, and one log line notes it.
    EXPECT_EQ(data->allFeatures->size(), 5u);
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("ok emsc euro-med · 0 events")));
    EXPECT_TRUE(LogCapture::lines()
                    .filter(QStringLiteral("EMSC supplemental feed unavailable; continuing with USGS only."))
                    .size() == 1);
}

TEST_F(LiveFeedTest, OnlyTheNewestLoadReplacesTheActiveSet)
{
    // The older request answers last.
    fake.answer(QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson"), Reply::slow(400));
    fake.answer(
        QStringLiteral("/earthquakes/feed/v1.0/summary/all_day.geojson"),
        Reply::json("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
                    "{\"mag\":1.0,\"time\":1710070000000},\"geometry\":{\"type\":\"Point\",\"coordinates\":"
                    "[1,2,3]},\"id\":\"day1\"}]}"));
    fake.answer(Service::EmscQuery, Reply::json("{\"features\":[]}"));
    QStringList drawn;
    const app::DrawQuakes draw = [&](const quakes::FeatureList& features) {
        drawn << QString::number(features->size());
        return int(features->size());
    };
    app::loadLiveFeed(*data, QStringLiteral("all_week"), recorder, draw, {});
    app::loadLiveFeed(*data, QStringLiteral("all_day"), recorder, draw, {});
    ASSERT_TRUE(waitUntil([&] { return recorder.pendingLoads == 0; }));
    ASSERT_EQ(data->allFeatures->size(), 1u);
    EXPECT_EQ(data->allFeatures->at(0).id(), QStringLiteral("day1"));
    // Only the newest load draws; the week answer arrives late and is neither drawn nor counted.
    EXPECT_EQ(drawn, QStringList({"1"}));
    EXPECT_EQ(recorder.events.filter(QStringLiteral("status_records")),
              QStringList({"status status_records n=1"}));
    // Both console steps still complete, so the start-up console can settle.
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("ok usgs feed · all_week · 5 events")));
}

TEST_F(LiveFeedTest, AnUnknownKeyRequestsNothing)
{
    // A key that names no known feed fails at once: nothing is left pending and no request reaches
    // the fake server.
    app::loadLiveFeed(*data, QStringLiteral("../../etc/passwd"), recorder, {}, {});
    EXPECT_EQ(recorder.pendingLoads, 0);
    EXPECT_TRUE(recorder.events.contains(QStringLiteral("status status_error_fetch")));
    // The pause gives any stray request time to arrive before the request log is checked.
    waitFor(100);
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(LiveFeedTest, WithoutDrawingOrFilterTheCountIsEveryRecord)
{
    app::loadLiveFeed(*data, QStringLiteral("all_day"), recorder, {}, {});
    // With no draw callback, the test polls the feature set itself until all seven records arrive.
    ASSERT_TRUE(waitUntil([&] { return data->allFeatures->size() == 7u; }));
    EXPECT_TRUE(LogCapture::lines().contains(
        QStringLiteral("loadFeed:all_day: fetched=7, displayed=7, magRange=1.4-5.2, magnitudeFilter=0-10")));
}

// The data tier alone: what a load hands back, with nobody reporting it.
TEST_F(LiveFeedTest, TheLoadHandsBackTheMergedSetAndWhetherItIsCurrent)
{
    // Delayed 300 ms, so the week answer, requested first, arrives after the day answer.
    fake.answer(QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson"), Reply::slow(300));
    std::vector<quakes::FeedLoad> loads;
    quakes::loadFeed(*data, QStringLiteral("all_week"),
                     [&](const quakes::FeedLoad& load) { loads.push_back(load); });
    quakes::loadFeed(*data, QStringLiteral("all_day"),
                     [&](const quakes::FeedLoad& load) { loads.push_back(load); });
    ASSERT_TRUE(waitUntil([&] { return loads.size() == 2; }));
    EXPECT_EQ(loads[0].key, QStringLiteral("all_day"));
    EXPECT_TRUE(loads[0].ok());
    // current tells whether this load was still the newest when it finished. Only a current load's
    // features become allFeatures.
    EXPECT_TRUE(loads[0].current);
    EXPECT_EQ(loads[0].emscCount, 3);
    EXPECT_EQ(loads[0].features, data->allFeatures);
    EXPECT_EQ(loads[1].key, QStringLiteral("all_week"));
    EXPECT_FALSE(loads[1].current) << "the older answer arrived last";
    // A stale load still carries its own merged set of seven records, even though it never
    // replaces the active one.
    EXPECT_EQ(loads[1].features->size(), 7u);
    EXPECT_EQ(data->allFeatures, loads[0].features);
}

} // namespace

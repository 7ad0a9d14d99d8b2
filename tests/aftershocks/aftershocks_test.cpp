// Aftershock sequences: the zone table, which quakes offer a replay, the exact service query
// against the fake services, and the replay's cursor and clock over real marker records.
#include "aftershocks/AftershockCursor.h"
#include "aftershocks/AftershockQuery.h"
#include "quakes/IsoDates.h"

#include "QuakeTestEnv.h"

#include <optional>

using namespace aftershocks;
using Reply = FakeServices::Reply;
using Service = FakeServices::Service;

namespace {

constexpr qint64 HOUR_MS = 3600 * 1000;
constexpr qint64 MAIN_MS = 1700000000000; // 2023-11-14T22:13:20.000Z

// A mainshock stub where only magnitude and time vary; the query test expects these coordinates
// rounded to three decimals, 38.1234 to 38.123 and -122.4567 to -122.457.
quakes::QuakeRecord quake(std::optional<double> mag, std::optional<qint64> timeMs)
{
    quakes::QuakeRecord r;
    r.setId(QStringLiteral("q"));
    r.mag = mag;
    r.timeMs = timeMs;
    r.lat = 38.1234;
    r.lon = -122.4567;
    r.depthKm = 10;
    return r;
}

// One GeoJSON event as the fake service returns it; nothing here checks its coordinates.
QByteArray feature(const char* id, double mag, qint64 timeMs)
{
    return QByteArray("{\"type\":\"Feature\",\"id\":\"") + id +
           "\",\"properties\":{\"mag\":" + QByteArray::number(mag) +
           ",\"time\":" + QByteArray::number(timeMs) +
           "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-122.4,38.1,8]}}";
}

} // namespace

TEST(AftershockZone, RadiusGrowsWithMagnitudeBetweenTheClamps)
{
    // Magnitude to expected radius: flat at 50 km up to M6 and at 800 km from M9, and in between
    // each half magnitude multiplies the radius by about 1.78 (56, 100, 178, 317, 564).
    const std::pair<double, int> table[] = {{5.5, 50},  {6.0, 50},  {6.5, 56},  {7.0, 100}, {7.5, 178},
                                            {8.0, 317}, {8.5, 564}, {9.0, 800}, {9.5, 800}};
    for (const auto& [mag, km] : table)
        EXPECT_EQ(aftershockRadiusKm(mag), km) << "M" << mag;
}

TEST(AftershockZone, OnlyLargeQuakesOlderThanTwoHoursOfferAReplay)
{
    // Ten days after MAIN_MS, so every case's age is measured from the same clock.
    const qint64 now = MAIN_MS + 10 * DAY_MS;
    struct Case
    {
        const char* name;
        quakes::QuakeRecord record;
        bool eligible;
    };
    // The M5.5 case pins the magnitude threshold as inclusive and the exactly-two-hours case makes
    // the age test strict; a missing time or magnitude never qualifies.
    const Case cases[] = {
        {"M5.4, three hours old", quake(5.4, now - 3 * HOUR_MS), false},
        {"M6, 90 minutes old", quake(6.0, now - 90 * 60000), false},
        {"M5.5, three hours old", quake(5.5, now - 3 * HOUR_MS), true},
        {"M6, exactly two hours old", quake(6.0, now - 2 * HOUR_MS), false},
        {"M7, no time", quake(7.0, std::nullopt), false},
        {"no magnitude", quake(std::nullopt, now - DAY_MS), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aftershockEligible(c.record, now), c.eligible) << c.name;
}

TEST(AftershockZone, TheWindowEndsThirtyDaysAfterTheMainshockOrNow)
{
    const quakes::QuakeRecord mainshock = quake(7.0, MAIN_MS);
    const AftershockWindow old = aftershockWindow(mainshock, MAIN_MS + 400 * DAY_MS);
    // The window opens one minute before the mainshock; a quake 400 days old caps the end at
    // thirty days, and M7 gives the table's 100 km.
    EXPECT_EQ(old.startMs, MAIN_MS - 60000);
    EXPECT_EQ(old.endMs, MAIN_MS + 30 * DAY_MS);
    EXPECT_EQ(old.radiusKm, 100);
    // Ten days old: only those ten days, and the bar counts days out of ten.
    const AftershockWindow recent = aftershockWindow(mainshock, MAIN_MS + 10 * DAY_MS);
    // A quake only ten days old ends its window at now, and replayStep then counts 10 days.
    EXPECT_EQ(recent.endMs, MAIN_MS + 10 * DAY_MS);
    EXPECT_EQ(replayStep(recent.mainMs, recent.endMs, 0).days, 10);
}

class AftershockFetchTest : public QuakeServiceTest
{
  protected:
    // Runs the fetch against the fake and returns whatever the callback stored; the result is
    // nullopt if the callback has not fired when waitUntil returns.
    std::optional<quakes::FetchResult> fetch(const quakes::QuakeRecord& mainshock, qint64 nowMs)
    {
        std::optional<quakes::FetchResult> result;
        fetchAftershocks(*data, mainshock, aftershockWindow(mainshock, nowMs),
                         [&](const quakes::FetchResult& r) { result = r; });
        waitUntil([&] { return result.has_value(); });
        return result;
    }
};

TEST_F(AftershockFetchTest, AsksTheEventServiceWithTheExactKeysAndSortsTheAnswerByTime)
{
    // The service's answer out of order: the replay needs it ascending.
    fake.answer(Service::UsgsQuery,
                Reply::json("{\"type\":\"FeatureCollection\",\"features\":[" +
                            feature("late", 3.1, MAIN_MS + DAY_MS) + "," + feature("main", 7.0, MAIN_MS) +
                            "," + feature("early", 4.2, MAIN_MS + HOUR_MS) + "]}"));
    // Now is 400 days on, so the end time is the thirty-day cap.
    const auto result = fetch(quake(7.0, MAIN_MS), MAIN_MS + 400 * DAY_MS);
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "no answer");
    ASSERT_EQ(result->features->size(), 3u);
    EXPECT_EQ((*result->features)[0].id(), "main");
    EXPECT_EQ((*result->features)[1].id(), "early");
    EXPECT_EQ((*result->features)[2].id(), "late");

    const auto requests = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, QStringLiteral("/fdsnws/event/1/query"));
    // The keys in order: coordinates to three decimals, radius from the M7 row, starttime one
    // minute before MAIN_MS, endtime thirty days after it, and 2.5 as the lowest magnitude.
    EXPECT_EQ(requests[0].query,
              (QList<std::pair<QString, QString>>{{"format", "geojson"},
                                                  {"latitude", "38.123"},
                                                  {"longitude", "-122.457"},
                                                  {"maxradiuskm", "100"},
                                                  {"starttime", "2023-11-14T22:12:20.000Z"},
                                                  {"endtime", "2023-12-14T22:13:20.000Z"},
                                                  {"minmagnitude", "2.5"},
                                                  {"orderby", "time-asc"},
                                                  {"limit", "20000"}}));
}

TEST_F(AftershockFetchTest, AnEmptyOrMissingListIsASequenceOfNothingAndAFailureIsAFailure)
{
    // A collection without a features key is still a success, with an empty list.
    fake.answer(Service::UsgsQuery, Reply::json("{\"type\":\"FeatureCollection\"}"));
    auto result = fetch(quake(6.0, MAIN_MS), MAIN_MS + DAY_MS);
    ASSERT_TRUE(result && result->ok());
    EXPECT_TRUE(result->features->empty());

    // An HTTP 503 and then a truncated body must each reach the callback as a failure.
    fake.answer(Service::UsgsQuery, Reply::error(503));
    result = fetch(quake(6.0, MAIN_MS), MAIN_MS + DAY_MS);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());

    fake.answer(Service::UsgsQuery, Reply::broken());
    result = fetch(quake(6.0, MAIN_MS), MAIN_MS + DAY_MS);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok()) << "a truncated body";
}

namespace {

// Marker records over events at these offsets from the mainshock, built at 0.9 / 0.35.
struct Sequence
{
    std::vector<quakes::QuakeRecord> events;
    render::MarkerState markers;
    BuiltOpacities built;

    explicit Sequence(std::initializer_list<qint64> offsetsMs)
    {
        for (qint64 offset : offsetsMs)
            events.push_back(quake(3.0, MAIN_MS + offset));
        // Runs only after every push_back, so the stored pointers into events cannot be moved by a
        // later reallocation.
        for (const quakes::QuakeRecord& event : events) {
            render::MarkerRecord r;
            r.quake = &event;
            r.setBaseOpacity(0.9f);
            r.setLineBaseOpacity(0.35f);
            markers.quakeRecords.push_back(r);
        }
        // Snapshot of the built 0.9 and 0.35 that the cursor restores once an event is no longer
        // fresh.
        built = rememberBuiltOpacities(markers);
    }
    const render::MarkerRecord& at(std::size_t i) const { return markers.quakeRecords[i]; }
};

} // namespace

TEST(AftershockCursor, TheMainshockMinuteShowsFromTheStartAndTheRestWaitsItsTurn)
{
    Sequence s({0, 30000, 2 * 60000, 20 * HOUR_MS, 3 * DAY_MS});
    // Cursor at the mainshock: the events at 0 and 30 s are visible, the one at two minutes is
    // not; the return value is the visible count.
    EXPECT_EQ(applyAftershockCursor(s.markers, s.built, MAIN_MS, MAIN_MS, false), 2);
    EXPECT_TRUE(s.markers.facingDirty);
    EXPECT_FLOAT_EQ(s.at(0).baseOpacity(), 1.0f) << "fresh: full strength";
    EXPECT_FLOAT_EQ(s.at(0).lineBaseOpacity(), 0.7f) << "fresh: the depth line doubled";
    EXPECT_FLOAT_EQ(s.at(1).baseOpacity(), 1.0f);
    // Events still to come are hidden entirely, marker and depth line alike.
    EXPECT_FLOAT_EQ(s.at(2).baseOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(s.at(2).lineBaseOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(s.at(4).baseOpacity(), 0.0f);

    // A day on: the first events are half a day old and back to their built opacity; the one of
    // hour 20 is still fresh; day 3 is still to come.
    EXPECT_EQ(applyAftershockCursor(s.markers, s.built, MAIN_MS, MAIN_MS + DAY_MS, false), 4);
    // Cursor a day on: the first three events are about 24 h old, past the half-day freshness; the
    // one at hour 20 is only 4 h old and stays at full strength.
    EXPECT_FLOAT_EQ(s.at(0).baseOpacity(), 0.9f);
    EXPECT_FLOAT_EQ(s.at(2).lineBaseOpacity(), 0.35f);
    EXPECT_FLOAT_EQ(s.at(3).baseOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(s.at(4).baseOpacity(), 0.0f);

    // The end of the run: everything settles to its built opacity, even what just appeared.
    EXPECT_EQ(applyAftershockCursor(s.markers, s.built, MAIN_MS, MAIN_MS + 3 * DAY_MS, true), 5);
    // The final call's true argument settles every marker, including the day-3 event that became
    // visible at this same cursor.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(s.at(i).baseOpacity(), 0.9f) << i;
        EXPECT_FLOAT_EQ(s.at(i).lineBaseOpacity(), 0.35f) << i;
    }
}

TEST(AftershockCursor, ThirtyDaysPlayInFifteenSeconds)
{
    const qint64 end = MAIN_MS + 30 * DAY_MS;
    // Fifteen seconds of wall time span thirty days, so one wall millisecond is 172.8 s of quake
    // time.
    ReplayStep step = replayStep(MAIN_MS, end, 0);
    EXPECT_EQ(step.cursorMs, MAIN_MS);
    // Day numbers start at 1 on the mainshock's own day.
    EXPECT_EQ(step.day, 1);
    EXPECT_EQ(step.days, 30);
    EXPECT_FALSE(step.finished);
    // 7500 ms is half the run: fifteen days elapsed, so the count shows day 16.
    step = replayStep(MAIN_MS, end, 7500);
    EXPECT_EQ(step.cursorMs, MAIN_MS + 15 * DAY_MS);
    EXPECT_EQ(step.day, 16);
    // Half a day of freshness is 250 ms of wall time.
    EXPECT_EQ(replayStep(MAIN_MS, end, 250).cursorMs - MAIN_MS, AFTERSHOCK_FRESH_MS);
    // At 15000 ms the run finishes with the cursor on the window's end and the day held at 30
    // rather than 31.
    step = replayStep(MAIN_MS, end, 15000);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(step.cursorMs, end);
    EXPECT_EQ(step.day, 30);
    // Wall time beyond the run still reports finished.
    EXPECT_TRUE(replayStep(MAIN_MS, end, 60000).finished);
}

#include "quakes/IsoDates.h"
#include "quakes/QuakeFetch.h"

#include "QuakeTestEnv.h"

#include <optional>

namespace {

using Reply = FakeServices::Reply;
using Service = FakeServices::Service;
using quakes::FetchResult;

const QByteArray EMPTY_COLLECTION = "{\"type\":\"FeatureCollection\",\"features\":[]}";

// A one-record USGS answer whose id names the range asked for.
QByteArray usgsBodyFor(const FakeServices::Request& request)
{
    return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"mag\":2.0,"
           "\"time\":1700000000000},\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,20,5]},\"id\":\"" +
           request.queryValue(QStringLiteral("starttime")).toUtf8() + "\"}]}";
}

QStringList ids(const quakes::FeatureList& features)
{
    QStringList out;
    for (const auto& r : *features)
        out << r.id();
    return out;
}

class RangeFetchTest : public QuakeServiceTest
{
  protected:
    std::optional<FetchResult> fetchRange(const QString& start, const QString& end,
                                          std::optional<double> minMag = {})
    {
        std::optional<FetchResult> result;
        quakes::fetchRangeFeatures(*data, start, end, minMag, [&](const FetchResult& r) { result = r; });
        maxInFlight = data->http.pendingCount(); // every request is sent before any answer is read
        waitUntil([&] { return result.has_value(); });
        return result;
    }

    std::size_t maxInFlight = 0; // requests in flight right after the call
};

TEST_F(RangeFetchTest, OneQueryPairWithTheExactPathsAndKeys)
{
    const auto result = fetchRange(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-02"), 2.5);
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "no answer");
    // Three USGS records, then the three readable EMSC records (none within reach of a USGS one).
    EXPECT_EQ(ids(result->features), QStringList({"us7000lz10", "hv74100001", "us7000lz0a", "emsc:1612345",
                                                  "emsc:1612350", "emsc:1612361"}));

    const auto usgs = fake.requests(Service::UsgsQuery);
    ASSERT_EQ(usgs.size(), 1);
    EXPECT_EQ(usgs[0].path, QStringLiteral("/fdsnws/event/1/query"));
    EXPECT_EQ(usgs[0].query, (QList<std::pair<QString, QString>>{{"format", "geojson"},
                                                                 {"starttime", "2024-03-01"},
                                                                 {"endtime", "2024-03-02"},
                                                                 {"minmagnitude", "2.5"},
                                                                 {"orderby", "time"}}));
    const auto emsc = fake.requests(Service::EmscQuery);
    ASSERT_EQ(emsc.size(), 1);
    EXPECT_EQ(
        emsc[0].query,
        (QList<std::pair<QString, QString>>{
            {"format", "json"}, {"starttime", "2024-03-01"}, {"endtime", "2024-03-02"}, {"minmag", "2.5"}}));
    EXPECT_EQ(maxInFlight, 2u); // one USGS and one EMSC request
    EXPECT_EQ(data->http.pendingCount(), 0u);
}

TEST_F(RangeFetchTest, ChunksAreRequestedAtOnceAndJoinedInChunkOrder)
{
    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::EmscQuery) return Reply::json(EMPTY_COLLECTION);
        Reply reply = Reply::json(usgsBodyFor(request));
        if (request.queryValue(QStringLiteral("starttime")) == QLatin1String("2024-01-01"))
            reply.delayMs = 300; // the first chunk answers last
        return reply;
    });
    const auto result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-03-01"));
    ASSERT_TRUE(result && result->ok());
    EXPECT_EQ(ids(result->features), QStringList({"2024-01-01", "2024-01-26", "2024-02-20"}));
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 3);
    EXPECT_EQ(fake.requests(Service::EmscQuery).size(), 3);
    EXPECT_EQ(maxInFlight, 6u); // all in flight together
    EXPECT_EQ(data->http.pendingCount(), 0u);
}

TEST_F(RangeFetchTest, AYearIsFifteenConcurrentQueryPairs)
{
    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        return Reply::json(request.service == Service::EmscQuery ? EMPTY_COLLECTION : usgsBodyFor(request));
    });
    const auto result = fetchRange(QStringLiteral("2023-01-01"), QStringLiteral("2024-01-01"));
    ASSERT_TRUE(result && result->ok());
    EXPECT_EQ(result->features->size(), 15u);
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 15);
    EXPECT_EQ(maxInFlight, 30u);
}

TEST_F(RangeFetchTest, ABusyPeriodIsAskedForInHalvesDownToSingleDays)
{
    // The service refuses any query longer than 4 days, and 2024-01-10 alone.
    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::EmscQuery) return Reply::json(EMPTY_COLLECTION);
        const QString start = request.queryValue(QStringLiteral("starttime"));
        const qint64 days = *quakes::isoDaysBetween(start, request.queryValue(QStringLiteral("endtime")));
        if (days > 4) return Reply::overSearchLimit();
        return Reply::json(usgsBodyFor(request));
    });
    auto result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-11"));
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "no answer");
    // 10 days -> 5 + 5 -> (2 + 3) + (2 + 3), joined in date order.
    EXPECT_EQ(ids(result->features), QStringList({"2024-01-01", "2024-01-03", "2024-01-06", "2024-01-08"}));

    // A single day over the limit cannot be split: the range fails with the reason.
    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::EmscQuery) return Reply::json(EMPTY_COLLECTION);
        if (request.queryValue(QStringLiteral("starttime")) == QLatin1String("2024-01-10") ||
            *quakes::isoDaysBetween(request.queryValue(QStringLiteral("starttime")),
                                    request.queryValue(QStringLiteral("endtime"))) > 1)
            return Reply::overSearchLimit();
        return Reply::json(usgsBodyFor(request));
    });
    result = fetchRange(QStringLiteral("2024-01-08"), QStringLiteral("2024-01-12"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_EQ(result->error, "more than 20000 events");

    // Any other refusal is not split.
    fake.clearRequests();
    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::UsgsQuery) return Reply::error(400);
        return std::nullopt;
    });
    result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-11"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "HTTP 400");
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 1);
}

TEST_F(RangeFetchTest, ASlowButSteadyAnswerIsWaitedForAndASilentOneIsNot)
{
    data->usgsStallTimeoutMs = 400;
    // About 9 KB a 256-byte piece every 60 ms: well over the stall time in all, never silent that long.
    QByteArray body = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (int i = 0; i < 60; ++i)
        body += QByteArray(i ? "," : "") +
                "{\"type\":\"Feature\",\"properties\":{\"mag\":2.0,\"time\":1700000000000},"
                "\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,20,5]},\"id\":\"e" +
                QByteArray::number(i) + "\"}";
    body += "]}";
    fake.setHandler([&](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::EmscQuery) return Reply::json(EMPTY_COLLECTION);
        return Reply::trickle(60, body);
    });
    auto result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "no answer");
    EXPECT_EQ(result->features->size(), 60u);

    fake.setHandler([](const FakeServices::Request& request) -> std::optional<Reply> {
        if (request.service == Service::UsgsQuery) return Reply::noAnswer();
        return std::nullopt;
    });
    result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "no data for 400 ms");
}

TEST_F(RangeFetchTest, AnyUsgsFailureFailsTheWholeRange)
{
    struct Case
    {
        Reply reply;
        QString error;
    };
    data->usgsStallTimeoutMs = 300;
    const Case cases[] = {{Reply::error(500), QStringLiteral("HTTP 500")},
                          {Reply::broken(), QString()},
                          {Reply::noAnswer(), QStringLiteral("no data for 300 ms")}};
    for (const Case& c : cases) {
        fake.setHandler([&c](const FakeServices::Request& request) -> std::optional<Reply> {
            if (request.service == Service::UsgsQuery &&
                request.queryValue(QStringLiteral("starttime")) == QLatin1String("2024-01-26"))
                return c.reply;
            return std::nullopt;
        });
        const auto result = fetchRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-03-01"));
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ok());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(result->error, c.error);
        }
        EXPECT_TRUE(result->features->empty());
        EXPECT_TRUE(waitUntil([&] { return data->http.pendingCount() == 0; })); // every chunk ends
    }
}

TEST_F(RangeFetchTest, EmscProblemsOnlyRemoveTheSupplement)
{
    data->emscTimeoutMs = 200;
    for (const Reply& reply : {Reply::error(503), Reply::broken(), Reply::noAnswer(), Reply::slow(1000),
                               Reply::json("{\"features\":7}")}) {
        fake.answer(Service::EmscQuery, reply);
        const auto result = fetchRange(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-02"));
        ASSERT_TRUE(result && result->ok());
        EXPECT_EQ(ids(result->features), QStringList({"us7000lz10", "hv74100001", "us7000lz0a"}));
    }
}

TEST_F(RangeFetchTest, DatesThatAreNotDatesAreRefusedWithoutARequest)
{
    const auto result = fetchRange(QStringLiteral("2024-03-01&format=xml"), QStringLiteral("2024-03-02"));
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_TRUE(fake.requests().isEmpty());
}

class DayFetchTest : public QuakeServiceTest
{
  protected:
    void SetUp() override
    {
        QuakeServiceTest::SetUp();
        fake.answer(Service::EmscQuery, Reply::json(EMPTY_COLLECTION));
    }
};

TEST_F(DayFetchTest, ConcurrentAsksForOneDayShareOneRequestAndTheResultIsCached)
{
    const QDate day(2024, 3, 1);
    std::optional<FetchResult> first, second, third;
    quakes::fetchDayFeatures(*data, day, [&](const FetchResult& r) { first = r; });
    quakes::fetchDayFeatures(*data, day, [&](const FetchResult& r) { second = r; });
    EXPECT_TRUE(data->dayFetchInFlight.contains(QStringLiteral("2024-03-01")));
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 1);
    EXPECT_EQ(fake.requests(Service::UsgsQuery)[0].queryValue("endtime"), QStringLiteral("2024-03-02"));
    EXPECT_EQ(first->features, second->features);
    EXPECT_EQ(first->features->size(), 3u);
    EXPECT_TRUE(data->dayFetchInFlight.isEmpty());

    // From the cache: at once, no request.
    quakes::fetchDayFeatures(*data, day, [&](const FetchResult& r) { third = r; });
    ASSERT_TRUE(third);
    EXPECT_EQ(third->features, first->features);
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 1);
}

TEST_F(DayFetchTest, AFailedDayIsNotCachedAndIsFetchedAgain)
{
    const QDate day(2024, 3, 1);
    fake.answer(Service::UsgsQuery, Reply::error(502));
    std::optional<FetchResult> result;
    quakes::fetchDayFeatures(*data, day, [&](const FetchResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, QStringLiteral("HTTP 502"));
    EXPECT_FALSE(quakes::hasCachedDay(data->dayCache, QStringLiteral("2024-03-01")));

    fake.reset();
    fake.answer(Service::EmscQuery, Reply::json(EMPTY_COLLECTION));
    result.reset();
    quakes::fetchDayFeatures(*data, day, [&](const FetchResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->ok());
    EXPECT_EQ(fake.requests(Service::UsgsQuery).size(), 1);
    EXPECT_TRUE(quakes::hasCachedDay(data->dayCache, QStringLiteral("2024-03-01")));
}

TEST_F(DayFetchTest, PrefetchAsksForTheNextTwoDaysNotAlreadyHeld)
{
    quakes::setCachedDay(data->dayCache, QStringLiteral("2024-03-02"), quakes::emptyFeatureList());
    quakes::prefetchUpcomingDays(*data, QDate(2024, 3, 1), +1);
    quakes::prefetchUpcomingDays(*data, QDate(2024, 3, 1), +1); // already in flight
    quakes::prefetchUpcomingDays(*data, QDate(2024, 3, 1), -1);
    ASSERT_TRUE(waitUntil([&] { return data->dayFetchInFlight.isEmpty(); }));
    QStringList starts;
    for (const auto& r : fake.requests(Service::UsgsQuery))
        starts << r.queryValue(QStringLiteral("starttime"));
    starts.sort();
    EXPECT_EQ(starts, QStringList({"2024-02-28", "2024-02-29", "2024-03-03"}));
    for (const char* day : {"2024-02-28", "2024-02-29", "2024-03-02", "2024-03-03"})
        EXPECT_TRUE(quakes::hasCachedDay(data->dayCache, QString::fromLatin1(day))) << day;
}

} // namespace

/*
 * Checks the pure helpers behind ranged quake loading: ISO date arithmetic, splitting a date
 * window into fetch chunks, building feed and query URLs, sizing and evicting the per-day cache,
 * and summarising magnitudes. Each test calls the helpers directly with literal inputs and
 * compares the returned strings, optionals or containers. No network is involved, and the only
 * state is the DayCache each test builds for itself. Where a case loops over a table, the streamed
 * input is printed with any failure so the offending row can be found.
 */
#include "quakes/DayCache.h"
#include "quakes/FeatureStats.h"
#include "quakes/Feeds.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeFetch.h"

#include "QtPrint.h"
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using quakes::QuakeRecord;

// Valid inputs cover a plain month, a leap day, a non-leap February, a 31-day month end, a
// backwards year wrap and a whole year forward. Invalid inputs must give a result that tests false
// rather than a best guess.
TEST(IsoDates, AddDaysOnCalendarDates)
{
    struct Case
    {
        const char* iso;
        int days;
        const char* expected;
    };
    // Worked cases: 2024-03-30 plus 2 crosses the 31st into April, and 2024-12-31 plus 365 lands
    // on the same calendar date because 2025 has 365 days.
    const Case cases[] = {
        {"2024-01-01", 25, "2024-01-26"},  {"2024-02-28", 1, "2024-02-29"}, {"2023-02-28", 1, "2023-03-01"},
        {"2024-03-30", 2, "2024-04-01"},   {"2024-10-26", 2, "2024-10-28"}, {"2024-01-01", -1, "2023-12-31"},
        {"2024-12-31", 365, "2025-12-31"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quakes::isoDateAddDays(QString::fromLatin1(c.iso), c.days), QString::fromLatin1(c.expected))
            << c.iso << " + " << c.days;
    // Only the zero-padded YYYY-MM-DD form is accepted: a one-digit month, an impossible day, the
    // compact form and a time suffix all fail.
    for (const char* bad : {"2024-1-01", "2024-02-30", "20240101", "2024-01-01T00:00", "", "abcd-ef-gh"})
        EXPECT_FALSE(quakes::isoDateAddDays(QString::fromLatin1(bad), 1)) << bad;
}

TEST(IsoDates, UtcDayAndDateTime)
{
    // One millisecond before the boundary still formats as the previous UTC day, so the day comes
    // from UTC midnight and not the machine's zone.
    EXPECT_EQ(quakes::isoDayUTC(1710028800000 - 1), QStringLiteral("2024-03-09"));
    EXPECT_EQ(quakes::isoDayUTC(1710028800000), QStringLiteral("2024-03-10"));
    // Milliseconds keep three digits and the text ends in Z.
    EXPECT_EQ(quakes::isoDateTimeUTC(1710047523400), QStringLiteral("2024-03-10T05:12:03.400Z"));
    EXPECT_EQ(quakes::dayCacheKey(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
}

// rangeChunks cuts a window into consecutive pieces that share their boundary day: each piece's
// end is the next piece's start, and only the last piece may be shorter than 25 days.
TEST(RangeChunks, WindowsSplitIntoContiguousPiecesOfAtMost25Days)
{
    using Chunks = std::vector<std::pair<QString, QString>>;
    auto chunk = [](const char* a, const char* b) {
        return std::pair{QString::fromLatin1(a), QString::fromLatin1(b)};
    };
    // A window of exactly 25 days stays one chunk; one more day gives a second, one-day chunk
    // starting where the first ended.
    EXPECT_EQ(*quakes::rangeChunks("2024-01-01", "2024-01-26"), Chunks({chunk("2024-01-01", "2024-01-26")}));
    EXPECT_EQ(*quakes::rangeChunks("2024-01-01", "2024-01-27"),
              Chunks({chunk("2024-01-01", "2024-01-26"), chunk("2024-01-26", "2024-01-27")}));
    EXPECT_EQ(*quakes::rangeChunks("2024-01-01", "2024-03-01"),
              Chunks({chunk("2024-01-01", "2024-01-26"), chunk("2024-01-26", "2024-02-20"),
                      chunk("2024-02-20", "2024-03-01")}));

    // A 365-day year gives 14 full chunks of 25 days (350 days) and a final chunk of the remaining
    // 15, hence 15 pieces, the last starting 350 days in.
    const auto year = *quakes::rangeChunks("2023-01-01", "2024-01-01");
    ASSERT_EQ(year.size(), 15u);
    EXPECT_EQ(year.front().first, QStringLiteral("2023-01-01"));
    EXPECT_EQ(year.back(), chunk("2023-12-17", "2024-01-01")); // 15 days
    // Every chunk but the last must span exactly 25 days and start where its predecessor ended.
    for (std::size_t i = 0; i + 1 < year.size(); ++i) {
        EXPECT_EQ(year[i].second, year[i + 1].first);
        EXPECT_EQ(*quakes::isoDaysBetween(year[i].first, year[i].second), 25);
    }
    // An unparsable end date makes the whole split fail instead of returning a partial list.
    EXPECT_FALSE(quakes::rangeChunks("2024-01-01", "soon"));
}

// Feed URLs append a fixed path to the base and the name must not escape it; range queries keep a
// fixed key order, so each query string can be compared literally.
TEST(Feeds, UrlsCarryOnlyTheirFixedPathsAndKeys)
{
    const QUrl base(QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(quakes::feedUrl(base, QStringLiteral("2.5_week"))->toString(),
              QStringLiteral("http://127.0.0.1:8080/earthquakes/feed/v1.0/summary/2.5_week.geojson"));
    // A name with path traversal yields no URL at all.
    EXPECT_FALSE(quakes::feedUrl(base, QStringLiteral("../../secret")));

    // Without a minimum magnitude the query still carries minmagnitude=0, whereas emscQueryUrl
    // below leaves out minmag when the minimum is 0.
    const QUrl usgs = quakes::usgsRangeQueryUrl(base, "2024-01-01", "2024-01-26", std::nullopt);
    EXPECT_EQ(usgs.path(), QStringLiteral("/fdsnws/event/1/query"));
    EXPECT_EQ(
        usgs.query(),
        QStringLiteral("format=geojson&starttime=2024-01-01&endtime=2024-01-26&minmagnitude=0&orderby=time"));
    // The date arguments pass through as given, and 2.5 prints without trailing zeros.
    EXPECT_EQ(quakes::usgsRangeQueryUrl(base, "a", "b", 2.5).query(),
              QStringLiteral("format=geojson&starttime=a&endtime=b&minmagnitude=2.5&orderby=time"));
    EXPECT_EQ(quakes::emscQueryUrl(base, "2024-01-01", "2024-01-02", 0.0).query(),
              QStringLiteral("format=json&starttime=2024-01-01&endtime=2024-01-02"));
    // A minimum of 4.0 prints as 4.
    EXPECT_EQ(quakes::emscQueryUrl(base, "2024-01-01", "2024-01-02", 4.0).query(),
              QStringLiteral("format=json&starttime=2024-01-01&endtime=2024-01-02&minmag=4"));

    // feedWindowDays yields nothing for a feed name it does not map, while feedRangeDays falls
    // back to 7 days for an unknown name.
    EXPECT_EQ(quakes::feedWindowDays(QStringLiteral("significant_month")), 30);
    EXPECT_EQ(quakes::feedWindowDays(QStringLiteral("2.5_day")), 1);
    EXPECT_FALSE(quakes::feedWindowDays(QStringLiteral("all_year")));
    EXPECT_EQ(quakes::feedRangeDays(QStringLiteral("all_month")), 30);
    EXPECT_EQ(quakes::feedRangeDays(QStringLiteral("unknown")), 7);
}

// Capacity follows memory in gigabytes: 4 GB gives 1200 days and 8 GB 2400, i.e. 300 per GB at
// those points, with 200 as the floor (0.5 GB) and 4000 as the ceiling (16 GB and beyond).
// Missing, zero or negative memory falls back to the 1200-day figure.
TEST(DayCacheCapacity, FromTheMachinesMemory)
{
    struct Case
    {
        std::optional<double> gb;
        int days;
    };
    const Case cases[] = {{0.5, 200},           {4.0, 1200}, {8.0, 2400},  {16.0, 4000},
                          {std::nullopt, 1200}, {0.0, 1200}, {-3.0, 1200}, {1e300, 4000}};
    for (const Case& c : cases)
        EXPECT_EQ(quakes::estimateDayCacheCapacity(c.gb), c.days) << c.gb.value_or(-1);
    // A default-constructed cache already holds at least the minimum.
    EXPECT_GE(quakes::DayCache{}.capacity, quakes::DAY_CACHE_MIN_DAYS);
}

// Eviction follows store order, not reads: the front of days is the oldest store.
TEST(DayCache, EvictsTheOldestStoredDay)
{
    quakes::DayCache cache;
    cache.capacity = 200;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < 200; ++i)
        quakes::setCachedDay(cache, quakes::dayCacheKey(first.addDays(i)), quakes::emptyFeatureList());
    // Reading does not refresh a day; storing again moves it to the newest end.
    EXPECT_TRUE(quakes::cachedDay(cache, QStringLiteral("2024-01-01")));
    // Storing an existing day again moves it to the newest end without growing the cache past its
    // 200 entries.
    quakes::setCachedDay(cache, QStringLiteral("2024-01-02"), quakes::emptyFeatureList());
    EXPECT_EQ(cache.days.size(), 200u);

    // The first new day at capacity evicts 2024-01-01, because the earlier read did not refresh
    // it.
    quakes::setCachedDay(cache, QStringLiteral("2025-01-01"), quakes::emptyFeatureList());
    EXPECT_EQ(cache.days.size(), 200u);
    EXPECT_FALSE(quakes::hasCachedDay(cache, QStringLiteral("2024-01-01")));
    EXPECT_TRUE(quakes::hasCachedDay(cache, QStringLiteral("2024-01-02")));

    // The next eviction passes over the re-stored 2024-01-02 and takes 2024-01-03, leaving
    // 2024-01-04 at the front.
    quakes::setCachedDay(cache, QStringLiteral("2025-01-02"), quakes::emptyFeatureList());
    EXPECT_FALSE(quakes::hasCachedDay(cache, QStringLiteral("2024-01-03")));
    EXPECT_TRUE(quakes::hasCachedDay(cache, QStringLiteral("2024-01-02")));
    EXPECT_EQ(cache.days.front().first, QStringLiteral("2024-01-04"));
}

// Records without a magnitude are left out of the stats but still count as fetched; the coverage
// line rounds magnitudes to one decimal and prints the filter bounds without trailing zeros.
TEST(FeatureStats, MagnitudeStatsAndCoverageLine)
{
    std::vector<QuakeRecord> records(4);
    records[0].mag = 4.25;
    records[1].mag = -0.44;
    records[3].mag = 6.1;
    // records[2] has no magnitude, so three of the four contribute.
    const auto stats = quakes::getFeatureMagStats(records);
    EXPECT_EQ(stats.count, 3);
    EXPECT_EQ(stats.min, -0.44);
    EXPECT_EQ(stats.max, 6.1);
    EXPECT_EQ(
        quakes::formatFeatureCoverage(QStringLiteral("loadFeed:all_week"), records, 4, {0.0, 10.0}),
        QStringLiteral("loadFeed:all_week: fetched=4, displayed=4, magRange=-0.4-6.1, magnitudeFilter=0-10"));
    // Counting the missing magnitude as 0, the filter 0 to 4.25 takes 4.25 and the missing one but
    // not -0.44 or 6.1, so the upper bound is inclusive.
    EXPECT_EQ(quakes::countWithinMagnitudeFilter(records, {0.0, 4.25}), 2); // the missing one counts as 0
    // The 2.5 to 10 filter takes only 4.25 and 6.1.
    EXPECT_EQ(quakes::countWithinMagnitudeFilter(records, {2.5, 10.0}), 2);

    // With no magnitudes at all, count is 0 and min is empty, and the coverage line prints n/a;
    // the %1 in the label is copied through untouched.
    const auto none = quakes::getFeatureMagStats(std::vector<QuakeRecord>(2));
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.min);
    EXPECT_EQ(
        quakes::formatFeatureCoverage(QStringLiteral("loadDayData:%1 day"), {}, 0, {3.0, 7.5}),
        QStringLiteral("loadDayData:%1 day: fetched=0, displayed=0, magRange=n/a, magnitudeFilter=3-7.5"));
}

} // namespace

#include "quakes/IsoDates.h"
#include "timeline/DayBuckets.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <vector>

using namespace timeline;

namespace {

// A record at a local date and time, told apart by its magnitude.
quakes::QuakeRecord at(const QDate& day, const QTime& time, double mag)
{
    quakes::QuakeRecord r;
    r.mag = mag;
    r.timeMs = QDateTime(day, time).toMSecsSinceEpoch();
    return r;
}

std::vector<double> magsOf(const DayBucket& bucket)
{
    std::vector<double> mags;
    for (const quakes::QuakeRecord& r : bucket.records)
        mags.push_back(*r.mag);
    return mags;
}

} // namespace

TEST(DayBuckets, OneBucketPerLocalDayOldestFirst)
{
    const QDate first(2024, 2, 27);
    const Period period{first, first.addDays(4)}; // 27, 28, 29 February and 1 March
    quakes::QuakeRecord untimed;
    untimed.mag = 9;
    const std::vector<quakes::QuakeRecord> records{
        at(first.addDays(1), QTime(23, 59, 59), 1),  // the last second of a day stays on it
        at(first, QTime(0, 0), 2),                   // the first second of the period
        at(first.addDays(-1), QTime(23, 59, 59), 3), // the day before: left out
        at(first.addDays(4), QTime(0, 0), 4),        // the end is exclusive: left out
        at(first.addDays(1), QTime(0, 0, 1), 5),
        untimed, // no time: left out
        at(first.addDays(3), QTime(12, 0), 6),
    };
    const std::vector<DayBucket> buckets = bucketByDay(records, period);
    ASSERT_EQ(buckets.size(), 4u);

    struct Expected
    {
        QDate day;
        std::vector<double> mags;
    };
    const Expected expected[] = {
        {first, {2}},
        {first.addDays(1), {1, 5}}, // in their order of arrival
        {first.addDays(2), {}},     // a quiet day still has its bucket
        {first.addDays(3), {6}},
    };
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        EXPECT_EQ(buckets[i].day, expected[i].day) << i;
        EXPECT_EQ(buckets[i].key, quakes::dayCacheKey(expected[i].day)) << i;
        EXPECT_EQ(magsOf(buckets[i]), expected[i].mags) << i;
    }
}

TEST(DayBuckets, AnEmptyOrInvertedPeriodHasNoBuckets)
{
    const QDate day(2024, 5, 1);
    const std::vector<quakes::QuakeRecord> records{at(day, QTime(10, 0), 1)};
    EXPECT_TRUE(bucketByDay(records, Period{day, day}).empty());
    EXPECT_TRUE(bucketByDay(records, Period{day, day.addDays(-3)}).empty());
    EXPECT_TRUE(bucketByDay(records, Period{}).empty());
    EXPECT_EQ(bucketByDay({}, Period{day, day.addDays(2)}).size(), 2u);
}

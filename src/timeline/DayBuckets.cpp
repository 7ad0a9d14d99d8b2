/*
 * Sorts records into one bucket per local calendar day of the period, oldest first, indexed by the
 * number of days since period.start.
 */
#include "timeline/DayBuckets.h"

#include "quakes/IsoDates.h"

#include <QDateTime>

namespace timeline {

std::vector<DayBucket> bucketByDay(const std::vector<quakes::QuakeRecord>& records, const Period& period)
{
    std::vector<DayBucket> buckets;
    if (!period.start.isValid() || !(period.start < period.end)) return buckets;
    for (QDate day = period.start; day < period.end; day = day.addDays(1))
        buckets.push_back({day, quakes::dayCacheKey(day), {}});
    for (const quakes::QuakeRecord& r : records) {
        if (!r.timeMs) continue;
        // The date is taken in local time, so an event close to midnight lands in the bucket of
        // the day it was locally.
        const QDate day = QDateTime::fromMSecsSinceEpoch(*r.timeMs).date();
        if (!containsDay(period, day)) continue;
        buckets[std::size_t(period.start.daysTo(day))].records.push_back(r);
    }
    return buckets;
}

} // namespace timeline

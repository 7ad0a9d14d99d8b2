#pragma once
// The records of a range sorted into the local calendar days of a period: the day trail of the
// trailing-days view is made of these buckets, one per day, oldest first.

#include "quakes/QuakeRecord.h"
#include "timeline/Periods.h"

#include <QDate>
#include <QString>

#include <vector>

namespace timeline {

struct DayBucket
{
    QDate day;
    QString key; // the day cache's key of that day
    std::vector<quakes::QuakeRecord> records;
};

// One bucket for every day of [period.start, period.end), empty days included, each record in its
// order of arrival; records without a time or outside the period are left out.
std::vector<DayBucket> bucketByDay(const std::vector<quakes::QuakeRecord>& records, const Period& period);

} // namespace timeline

/*
 * Builds half-open calendar periods from local dates and tests them against days and time windows;
 * each builder returns an exclusive end date.
 */
#include "timeline/Periods.h"

namespace timeline {

QString Period::startIso() const
{
    return isoDate(start);
}

QString Period::endIso() const
{
    return isoDate(end);
}

QString isoDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::vector<WeekBox> weekBoxesOfMonth(int year, int month0)
{
    const QDate first(year, month0 + 1, 1);
    // An out-of-range month0 makes `first` invalid and yields no boxes at all.
    if (!first.isValid()) return {};
    const int length = first.daysInMonth();
    std::vector<WeekBox> boxes;
    // Boxes start on days 1, 8, 15, 22 and 29; in a 30-day April the last box is 29–30, ending 1
    // May.
    for (int day = 1; day <= length; day += 7) {
        const int last = std::min(day + 6, length);
        boxes.push_back(
            {{QDate(year, month0 + 1, day), QDate(year, month0 + 1, last).addDays(1)}, day, last});
    }
    return boxes;
}

Period monthPeriod(int year, int month0)
{
    const QDate first(year, month0 + 1, 1);
    return {first, first.addMonths(1)};
}

Period yearPeriod(int year)
{
    return {QDate(year, 1, 1), QDate(year + 1, 1, 1)};
}

Period trailingDays(const QDate& today, int days)
{
    // Widened to qint64 so days − 1 cannot overflow int; today 31 March with days 30 gives 2 March
    // to 1 April.
    return {today.addDays(-(qint64(days) - 1)), today.addDays(1)};
}

bool overlapsWindow(const Period& period, const QDateTime& from, const QDateTime& to)
{
    return period.end.startOfDay() > from && period.start.startOfDay() < to;
}

bool containsDay(const Period& period, const QDate& day)
{
    return period.start <= day && day < period.end;
}

} // namespace timeline

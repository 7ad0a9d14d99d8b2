#pragma once
// The calendar periods the timeline offers: week boxes of a month (days 1, 8, 15, 22 and 29, the
// last one running to the month's end), whole months and years, and trailing windows of days.
// All dates are local calendar dates; a period is [start, end) with end exclusive.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

namespace timeline {

inline constexpr int TIMELINE_MIN_YEAR = 1970;

struct Period
{
    QDate start;
    QDate end; // exclusive
    QString startIso() const;
    QString endIso() const;
};

struct WeekBox
{
    Period period;
    int firstDay = 0; // day numbers inside the month
    int lastDay = 0;
};

// "YYYY-MM-DD" with two-digit month and day.
QString isoDate(const QDate& date);

// Four boxes for a 28-day February, five otherwise; month0 counts from 0 = January.
std::vector<WeekBox> weekBoxesOfMonth(int year, int month0);
Period monthPeriod(int year, int month0);
Period yearPeriod(int year);

// `days` calendar days including `today`: from today − (days − 1) to tomorrow.
Period trailingDays(const QDate& today, int days);

// Whether a period, taken from the local midnight of its start to that of its end, overlaps the
// window [from, to).
bool overlapsWindow(const Period& period, const QDateTime& from, const QDateTime& to);
// Whether the local calendar day lies in the period.
bool containsDay(const Period& period, const QDate& day);

} // namespace timeline

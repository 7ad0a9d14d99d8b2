#pragma once
// Date texts as the services and the day cache use them: "YYYY-MM-DD".

#include <QDate>
#include <QString>

#include <optional>

namespace quakes {

// A strict "YYYY-MM-DD" calendar date, or nothing.
std::optional<QDate> parseIsoDate(const QString& iso);

// The date `days` calendar days after (negative: before) `iso`, on plain calendar dates so no
// time zone can shift it; nothing when `iso` is not a date.
std::optional<QString> isoDateAddDays(const QString& iso, int days);

// Whole days from the UTC midnight of `startIso` to that of `endIso`.
std::optional<qint64> isoDaysBetween(const QString& startIso, const QString& endIso);

// The UTC calendar date of an instant (epoch ms) as "YYYY-MM-DD".
QString isoDayUTC(qint64 epochMs);

// An instant as ISO 8601 UTC date and time with milliseconds ("2024-01-05T09:30:00.000Z").
QString isoDateTimeUTC(qint64 epochMs);

// The day cache's key: the local calendar day as "YYYY-MM-DD".
QString dayCacheKey(const QDate& localDate);

} // namespace quakes

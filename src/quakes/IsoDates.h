#pragma once
// Date texts as the services and the day cache use them: "YYYY-MM-DD".

#include <QDate>
#include <QString>

#include <optional>

namespace quakes {

// The instants a date text of four-digit years can hold: 0001-01-01T00:00:00.000Z to
// 9999-12-31T23:59:59.999Z, as epoch ms. Readers keep their times within them, so every time they
// give is written back by isoDateTimeUTC as a text they read again.
inline constexpr qint64 ISO_FIRST_MS = -62135596800000;
inline constexpr qint64 ISO_LAST_MS = 253402300799999;

// A strict "YYYY-MM-DD" calendar date, or nothing.
std::optional<QDate> parseIsoDate(const QString& iso);

// The date `days` calendar days after (negative: before) `iso`, on plain calendar dates so no
// time zone can shift it; nothing when `iso` is not a date.
std::optional<QString> isoDateAddDays(const QString& iso, int days);

// Whole days from the UTC midnight of `startIso` to that of `endIso`.
std::optional<qint64> isoDaysBetween(const QString& startIso, const QString& endIso);

// The UTC calendar date of an instant (epoch ms) as "YYYY-MM-DD".
QString isoDayUTC(qint64 epochMs);

// An instant as ISO 8601 UTC date and time with milliseconds ("2024-01-05T09:30:00.000Z"); an
// instant within ISO_FIRST_MS and ISO_LAST_MS reads back through the ISO readers unchanged.
QString isoDateTimeUTC(qint64 epochMs);

// The day cache's key: the local calendar day as "YYYY-MM-DD".
QString dayCacheKey(const QDate& localDate);

} // namespace quakes

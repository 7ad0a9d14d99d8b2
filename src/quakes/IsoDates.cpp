/*
 * Converts between "YYYY-MM-DD" texts, QDate and UTC epoch milliseconds. parseIsoDate is the
 * strict gate that isoDateAddDays and isoDaysBetween go through.
 */
#include "quakes/IsoDates.h"

#include <QDateTime>
#include <QTimeZone>

namespace quakes {

std::optional<QDate> parseIsoDate(const QString& iso)
{
    // Shape first: "2024-1-05" (nine characters) is refused.
    if (iso.size() != 10 || iso[4] != QLatin1Char('-') || iso[7] != QLatin1Char('-')) return std::nullopt;
    // Only digits, so signs and spaces are refused before toInt sees them.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (iso[i] < QLatin1Char('0') || iso[i] > QLatin1Char('9')) return std::nullopt;
    const QDate date(iso.left(4).toInt(), iso.mid(5, 2).toInt(), iso.mid(8, 2).toInt());
    // QDate refuses impossible days such as "2023-02-30".
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QString> isoDateAddDays(const QString& iso, int days)
{
    const auto date = parseIsoDate(iso);
    if (!date) return std::nullopt;
    const QDate shifted = date->addDays(days);
    // Keeps four-digit years so the result parses again: "9999-12-31" plus one day gives nothing.
    if (!shifted.isValid() || shifted.year() < 1 || shifted.year() > 9999) return std::nullopt;
    return shifted.toString(Qt::ISODate);
}

std::optional<qint64> isoDaysBetween(const QString& startIso, const QString& endIso)
{
    const auto start = parseIsoDate(startIso);
    const auto end = parseIsoDate(endIso);
    if (!start || !end) return std::nullopt;
    // Negative when the end comes first: from "2024-03-01" to "2024-02-28" gives -2 in that leap
    // year.
    return start->daysTo(*end);
}

QString isoDayUTC(qint64 epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc()).date().toString(Qt::ISODate);
}

QString isoDateTimeUTC(qint64 epochMs)
{
    // Literal 'T' and 'Z', with zzz giving three millisecond digits.
    return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString dayCacheKey(const QDate& localDate)
{
    return localDate.toString(Qt::ISODate);
}

} // namespace quakes

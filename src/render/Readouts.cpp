/*
 * Formats quake read-outs through the given QLocale: magnitudes to one decimal, lengths in the
 * translated kilometre pattern, UTC offsets, and local date-times that always carry the four-digit
 * year, the seconds and the zone.
 */
#include "render/Readouts.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace render {

QString magnitudeFigure(double mag, const QLocale& locale)
{
    // A NaN or infinite magnitude becomes an en dash, so magnitudeText writes "M–".
    return std::isfinite(mag) ? locale.toString(mag, 'f', 1) : QStringLiteral("–");
}

QString magnitudeText(double mag, const QLocale& locale)
{
    return QLatin1Char('M') + magnitudeFigure(mag, locale);
}

QString kmText(double km, int decimals, const TextLookup& text, const QLocale& locale)
{
    QString pattern = text ? text(QStringLiteral("unit_km")) : QString();
    // A pattern that is missing, or a translation without the {value} placeholder, falls back to
    // the English one, so the figure is never dropped.
    if (!pattern.contains(QLatin1String("{value}"))) pattern = QStringLiteral("{value} km");
    const QString figure = std::isfinite(km) ? locale.toString(km, 'f', decimals) : QStringLiteral("—");
    return pattern.replace(QLatin1String("{value}"), figure);
}

QString utcOffsetText(int offsetSeconds)
{
    if (offsetSeconds == 0) return QStringLiteral("UTC");
    // Example: -12600 s gives 210 minutes, so 3 hours with 30 left over and the text "UTC−3:30";
    // 3600 s gives "UTC+1" because nothing is left over.
    const int minutes = std::abs(offsetSeconds) / 60;
    // U+2212 MINUS SIGN: the hyphen would read as a dash between the time and the zone.
    QString text = QStringLiteral("UTC") + (offsetSeconds < 0 ? QChar(0x2212) : QLatin1Char('+')) +
                   QString::number(minutes / 60);
    if (minutes % 60) text += QLatin1Char(':') + QString::number(minutes % 60).rightJustified(2, u'0');
    return text;
}

QString dateTimeText(qint64 ms, const QLocale& locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A two-letter year field ("yy", not part of "yyyy") becomes the four-digit one.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    date.replace(shortYear, QStringLiteral("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // A short time form such as "h:mm AP" gets seconds right after the minutes, giving "h:mm:ss
    // AP"; a form without "mm" is left as it is.
    if (!time.contains(QLatin1String("ss"))) {
        const qsizetype minutes = time.indexOf(QLatin1String("mm"));
        if (minutes >= 0) time.insert(minutes + 2, QStringLiteral(":ss"));
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    return locale.toString(local, date + u' ' + time) + u' ' + utcOffsetText(local.offsetFromUtc());
}

} // namespace render

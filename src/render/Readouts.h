#pragma once
// How the interface writes a magnitude, a length and a moment: in the interface language's own
// number form ("19,5 км", "१९.५ कि॰मी॰") and, for a moment, with the time zone it is given in. Every
// read-out of a quake (tooltip, info box, lists, statistics, place distances) goes through these,
// so that a change of language writes them all alike.

#include <QLocale>
#include <QString>

#include <functional>

namespace render {

// Interface text by key (tooltip_unknown_place, tooltip_depth, unit_km, ...), from the caller's
// text tables; the English text when the lookup is empty.
using TextLookup = std::function<QString(const QString& key)>;

// "M6.1"; "M–" for a missing (non-finite) value.
QString magnitudeText(double mag, const QLocale& locale);
// The magnitude's figure alone ("6,1"), for texts that put their own "M" in front.
QString magnitudeFigure(double mag, const QLocale& locale);
// A length in kilometres with its unit word (`unit_km`, "{value} km"): "19.5 km", "19,5 км".
QString kmText(double km, int decimals, const TextLookup& text, const QLocale& locale);
// The zone a moment is shown in, as its offset from UTC: "UTC", "UTC+3", "UTC−3:30".
QString utcOffsetText(int offsetSeconds);
// A moment as a local date and time in the locale's own short form, but always with the whole year
// and the seconds, followed by the zone ("12/15/2026 3:04:05 PM UTC+1", "15.12.2026 15:04:05 UTC+3").
QString dateTimeText(qint64 ms, const QLocale& locale);

} // namespace render

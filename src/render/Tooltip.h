#pragma once
// The hover tooltip's contents and the tide estimate shown in a selected quake's info box, and the
// tooltip's state as the hover pass leaves it (the overlay's view-model mirrors it).

#include "render/Markers.h"
#include "render/Readouts.h"

#include <QLocale>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace render {

inline constexpr double TOOLTIP_OFFSET_PX = 16;
inline constexpr double TOOLTIP_MARGIN_PX = 10;
inline constexpr double TOOLTIP_MAX_WIDTH_PX = 220;

// Magnitude line, place line, then depth and local date-time with its zone; "—" for what is missing.
QString tooltipHtmlFor(const quakes::QuakeRecord& event, const TextLookup& text, const QLocale& locale);

// What a volcano's tooltip shows (an active one: the live report; a catalogue one: its row).
struct VolcanoTooltip
{
    bool active = false;
    QString name; // empty: the unknown-place text
    double lat = 0;
    double lon = 0;
    std::optional<qint64> dateMs; // active: the report's date
    QString link;                 // active: the report's address, empty for none
    QString country;              // catalogue
    std::optional<QString> type;
    std::optional<int> lastEruption; // negative = BCE
    // Opened from the historical eruptions: that eruption's year (negative = BCE), VEI and deaths.
    std::optional<int> eruptionYear;
    std::optional<int> vei;
    std::optional<qint64> deaths;
};

// Header, name, country and type, position (|lat|° N/S, |lon|° E/W), then the report date and
// source link (active), the eruption with its VEI and deaths (an eruption of the catalogue), or
// the last eruption (catalogue).
QString tooltipHtmlForVolcano(const VolcanoTooltip& volcano, const TextLookup& text, const QLocale& locale);
// A year as the lists and tooltips write it: "1610", or for a negative year `year_bce_short` ("1610 BCE").
QString eruptionYearText(int year, const TextLookup& text);

struct Tide
{
    int phaseIndex = 0; // 0 new moon, 2 first quarter, 4 full moon, 6 last quarter
    double illum = 0;   // illuminated share of the disc, 0..1
    double level = 0;   // tidal force between neap at apogee (0) and spring at perigee (1)
};

// Leading terms of a low-precision lunar theory; ms is Unix time in milliseconds.
Tide tideAt(qint64 ms);
// "weak" below 0.34, "moderate" below 0.67, else "strong": the text key of the band.
QString tideBandKey(double level);
// Moon phase line and tidal-force bar; empty for a missing time.
QString tideHtmlFor(std::optional<qint64> ms, const TextLookup& text);

// Tap placement: the tooltip's top-left corner beside the tap point, kept 10 px off the edges.
QPointF positionTooltipWithin(QPointF tap, QSizeF tooltip, QSizeF window);

// What the tooltip shows: its text, top-left corner, whether it is up and whether the pointer
// becomes a hand. It never takes pointer input.
struct TooltipView
{
    QString html;
    QPointF pos;
    bool shown = false;
    bool pointerCursor = false;

    void setHtml(const QString& text) { html = text; }
    void setPosition(QPointF topLeft) { pos = topLeft; }
    void setShown(bool on) { shown = on; }
    void setPointerCursor(bool on) { pointerCursor = on; }
    friend bool operator==(const TooltipView&, const TooltipView&) = default;
};

} // namespace render

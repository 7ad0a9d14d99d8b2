/*
 * Builds the HTML for quake and volcano tooltips and the tide lines of the info box, and places a
 * tapped tooltip inside the window. Every visible word comes from the caller's TextLookup through
 * lookup, which falls back to built-in English, and inserted texts are HTML-escaped before they
 * join the markup. tideAt works out phase, illumination and tidal level from the time alone, and
 * tideHtmlFor turns these into a glyph, a phase name, a percentage and a drawn bar.
 */
#include "render/Tooltip.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace render {

namespace {

const QString DASH = QStringLiteral("\u2014");

QString lookup(const TextLookup& text, const char* key, const char* english)
{
    // An empty entry counts as missing, so a blank translation shows the English text rather than
    // an empty label.
    if (text) {
        const QString value = text(QString::fromLatin1(key));
        if (!value.isEmpty()) return value;
    }
    return QString::fromUtf8(english);
}

double rad(double degrees)
{
    return degrees * M_PI / 180.0;
}

struct Phase
{
    char32_t glyph;
    const char* english;
};

constexpr Phase PHASES[8] = {
    {U'\U0001F311', "New moon"},       {U'\U0001F312', "Waxing crescent"}, {U'\U0001F313', "First quarter"},
    {U'\U0001F314', "Waxing gibbous"}, {U'\U0001F315', "Full moon"},       {U'\U0001F316', "Waning gibbous"},
    {U'\U0001F317', "Last quarter"},   {U'\U0001F318', "Waning crescent"},
};

} // namespace

QString tooltipHtmlFor(const quakes::QuakeRecord& e, const TextLookup& text, const QLocale& locale)
{
    // An absent or non-finite magnitude shows the em dash, not the en dash that magnitudeFigure
    // would give.
    const QString mag = e.mag && std::isfinite(*e.mag) ? magnitudeFigure(*e.mag, locale) : DASH;
    const QString place = e.place().isEmpty() ? lookup(text, "tooltip_unknown_place", "Unknown location")
                                              : e.place().toString();
    // A missing depth is passed on as NaN, so kmText puts its own dash inside the unit pattern,
    // for example "— km".
    const QString depth =
        kmText(e.depthKm ? *e.depthKm : std::numeric_limits<double>::quiet_NaN(), 1, text, locale);
    const QString when = e.timeMs ? dateTimeText(*e.timeMs, locale) : DASH;
    return QStringLiteral("<div style=\"font-size:16px;font-weight:bold;color:#4fd1ff\">M %1</div>"
                          "<div>%2</div>"
                          "<div style=\"font-size:11px;color:#8593ad\">%3: %4<br>%5</div>")
        .arg(mag, place.toHtmlEscaped(), lookup(text, "tooltip_depth", "Depth").toHtmlEscaped(),
             depth.toHtmlEscaped(), when.toHtmlEscaped());
}

namespace {

QString fill(QString pattern, QLatin1String placeholder, const QString& value)
{
    return pattern.replace(placeholder, value);
}

QString withYear(const QString& pattern, int year)
{
    return fill(pattern, QLatin1String("{year}"), QString::number(year));
}

QString coordinateText(double lat, double lon)
{
    // Figures come from QString::number, not from the locale, always with two decimals: lat
    // -33.456 and lon 151.2 give "33.46° S, 151.20° E".
    return QStringLiteral("%1\u00b0 %2, %3\u00b0 %4")
        .arg(QString::number(std::abs(lat), 'f', 2), lat < 0 ? QStringLiteral("S") : QStringLiteral("N"),
             QString::number(std::abs(lon), 'f', 2), lon < 0 ? QStringLiteral("W") : QStringLiteral("E"));
}

} // namespace

QString tooltipHtmlForVolcano(const VolcanoTooltip& v, const TextLookup& text, const QLocale& locale)
{
    const QString name =
        v.name.isEmpty() ? lookup(text, "tooltip_unknown_place", "Unknown location") : v.name;
    const QString where = coordinateText(v.lat, v.lon);
    QString html;
    // An active volcano shows the report date and an optional source link; the branch below shows
    // the catalogue's country, type and eruption history instead.
    if (v.active) {
        html = QStringLiteral("<div style=\"font-weight:bold;color:#ff6622\">\u25b2 ") +
               lookup(text, "tooltip_volcano_label", "Active Volcano").toHtmlEscaped() +
               QStringLiteral("</div>");
        html += QStringLiteral("<div>") + name.toHtmlEscaped() + QStringLiteral("</div>");
        const QString when = v.dateMs ? dateTimeText(*v.dateMs, locale) : DASH;
        html += QStringLiteral("<div style=\"font-size:11px;color:#8593ad\">") + where +
                QStringLiteral("<br>") + when.toHtmlEscaped();
        if (!v.link.isEmpty())
            html += QStringLiteral("<br><a style=\"color:#4fd1ff\" href=\"") + v.link.toHtmlEscaped() +
                    QStringLiteral("\">") + lookup(text, "tooltip_volcano_source", "Source").toHtmlEscaped() +
                    QStringLiteral("</a>");
        return html + QStringLiteral("</div>");
    }
    html = QStringLiteral("<div style=\"font-weight:bold;color:#b08464\">\u25b2 ") +
           lookup(text, "tooltip_volcano_dormant_label", "Volcano").toHtmlEscaped() +
           QStringLiteral("</div>");
    html += QStringLiteral("<div>") + name.toHtmlEscaped() + QStringLiteral("</div>");
    QStringList meta;
    if (!v.country.isEmpty()) meta.append(v.country);
    if (v.type && !v.type->isEmpty()) meta.append(*v.type);
    html += QStringLiteral("<div style=\"font-size:11px;color:#8593ad\">");
    if (!meta.isEmpty())
        html += meta.join(QStringLiteral(" \u00b7 ")).toHtmlEscaped() + QStringLiteral("<br>");
    html += where + QStringLiteral("<br>");
    // An eruption year (set when opened from the historical eruptions) wins over lastEruption, and
    // a deaths count that is absent or zero adds no line. Otherwise a negative lastEruption is
    // written as its positive year with BCE, so -1610 gives "Last eruption: 1610 BCE".
    if (v.eruptionYear) {
        html += fill(lookup(text, "tooltip_volcano_eruption", "Eruption: {year}"), QLatin1String("{year}"),
                     eruptionYearText(*v.eruptionYear, text))
                    .toHtmlEscaped();
        if (v.vei)
            html += QStringLiteral("<br>") + fill(lookup(text, "tooltip_volcano_vei", "VEI {vei}"),
                                                  QLatin1String("{vei}"), QString::number(*v.vei))
                                                 .toHtmlEscaped();
        if (v.deaths && *v.deaths != 0)
            html += QStringLiteral("<br>") + fill(lookup(text, "tooltip_volcano_deaths", "Deaths: {count}"),
                                                  QLatin1String("{count}"), locale.toString(*v.deaths))
                                                 .toHtmlEscaped();
    } else if (!v.lastEruption)
        html += lookup(text, "tooltip_volcano_no_eruption", "No recorded eruption").toHtmlEscaped();
    else if (*v.lastEruption < 0)
        html +=
            withYear(lookup(text, "tooltip_volcano_last_bce", "Last eruption: {year} BCE"), -*v.lastEruption)
                .toHtmlEscaped();
    else
        html += withYear(lookup(text, "tooltip_volcano_last", "Last eruption: {year}"), *v.lastEruption)
                    .toHtmlEscaped();
    return html + QStringLiteral("</div>");
}

QString eruptionYearText(int year, const TextLookup& text)
{
    // Year 0 and later print as plain numbers; -1610 fills the year_bce_short pattern with 1610.
    if (year >= 0) return QString::number(year);
    return withYear(lookup(text, "year_bce_short", "{year} BCE"), -year);
}

Tide tideAt(qint64 ms)
{
    // days is the fractional day count from a fixed epoch; the angles below grow linearly with it.
    const double days = double(ms - 946728000000LL) / 86400000.0;
    const double D = 297.8502 + 12.19074912 * days;
    const double M = 357.5291 + 0.98560028 * days;
    const double Mp = 134.9634 + 13.06499295 * days;
    const double elongation = D + 6.289 * std::sin(rad(Mp)) - 2.100 * std::sin(rad(M)) +
                              1.274 * std::sin(rad(2 * D - Mp)) + 0.658 * std::sin(rad(2 * D)) +
                              0.214 * std::sin(rad(2 * Mp));
    // fmod keeps the sign of its argument, so a negative result is moved up into [0, 360).
    double e = std::fmod(elongation, 360.0);
    if (e < 0) e += 360.0;
    const double distance = 385000.56 - 20905.355 * std::cos(rad(Mp)) - 3699.111 * std::cos(rad(2 * D - Mp)) -
                            2955.968 * std::cos(rad(2 * D));
    const double moon = std::pow(384400.0 / distance, 3);
    const double sun = 0.46;
    // The two forces add as vectors at angle 2e: at e = 0 or 180 the amplitude is moon + sun, and
    // at e = 90 it is |moon − sun|.
    const double amplitude = std::sqrt(moon * moon + sun * sun + 2 * moon * sun * std::cos(rad(2 * e)));
    // lo is that amplitude at the 406700 distance with the sun opposing, and hi is the amplitude
    // at the 356400 distance with the sun aligned. These are the neap-at-apogee and
    // spring-at-perigee ends; level is rescaled onto them and clamped.
    const double lo = std::pow(384400.0 / 406700.0, 3) - sun;
    const double hi = std::pow(384400.0 / 356400.0, 3) + sun;
    Tide tide;
    tide.level = std::clamp((amplitude - lo) / (hi - lo), 0.0, 1.0);
    // Rounds to the nearest 45° sector and wraps around: e = 350 gives lround(7.78) = 8, and % 8
    // turns that back into 0, the new moon.
    tide.phaseIndex = int(std::lround(e / 45.0)) % 8;
    // illum is 0 at e = 0, 0.5 at e = 90 and 1 at e = 180.
    tide.illum = (1 - std::cos(rad(e))) / 2;
    return tide;
}

QString tideBandKey(double level)
{
    // A value on a boundary goes to the upper band: 0.34 is moderate and 0.67 is strong.
    if (level < 0.34) return QStringLiteral("tide_weak");
    if (level < 0.67) return QStringLiteral("tide_moderate");
    return QStringLiteral("tide_strong");
}

QString tideHtmlFor(std::optional<qint64> ms, const TextLookup& text)
{
    if (!ms) return {};
    const Tide tide = tideAt(*ms);
    const Phase& phase = PHASES[tide.phaseIndex];
    // The key is moon_phase_ followed by the index 0 to 7, with the PHASES entry's name as the
    // English fallback.
    const QString phaseName = lookup(
        text, QStringLiteral("moon_phase_%1").arg(tide.phaseIndex).toLatin1().constData(), phase.english);
    const QString bandKey = tideBandKey(tide.level);
    // These thresholds repeat tideBandKey's, so the English fallback names the same band as the
    // key.
    const char* bandEnglish = tide.level < 0.34 ? "weak" : tide.level < 0.67 ? "moderate" : "strong";
    // The level is rounded to a whole percent and then scaled to the 46 px bar: a level of 0.5
    // gives 23 px filled and 23 px dark.
    const int filledPx = int(std::lround(46 * (double(std::lround(tide.level * 100)) / 100)));
    return QStringLiteral("<hr style=\"color:#26324a\"/>"
                          "<div style=\"font-size:11px;color:#8593ad\" title=\"%1\">"
                          "%2: %3 %4 (%5%)<br>"
                          // One line: the label, a 46 x 5 bar (a tiny font keeps its cells 5 px
                          // tall) on the middle of the line, and the band word.
                          "<table cellspacing=\"0\" cellpadding=\"0\"><tr>"
                          "<td style=\"font-size:11px;color:#8593ad\">%6:&nbsp;</td>"
                          "<td valign=\"middle\"><table cellspacing=\"0\" cellpadding=\"0\" "
                          "style=\"font-size:2px\"><tr>"
                          "<td width=\"%7\" height=\"5\" bgcolor=\"#4fd1ff\"></td>"
                          "<td width=\"%8\" height=\"5\" bgcolor=\"#26324a\"></td>"
                          "</tr></table></td>"
                          "<td style=\"font-size:11px;color:#8593ad\">&nbsp;%9</td>"
                          "</tr></table></div>")
        .arg(lookup(text, "tide_hint", "Estimated from the Moon's phase and distance").toHtmlEscaped(),
             lookup(text, "moon_phase", "Moon phase").toHtmlEscaped(), QString::fromUcs4(&phase.glyph, 1),
             phaseName.toHtmlEscaped(), QString::number(std::lround(tide.illum * 100)),
             lookup(text, "tide_force", "Tidal force").toHtmlEscaped(), QString::number(filledPx),
             QString::number(46 - filledPx),
             lookup(text, bandKey.toLatin1().constData(), bandEnglish).toHtmlEscaped());
}

QPointF positionTooltipWithin(QPointF tap, QSizeF tooltip, QSizeF window)
{
    // The tooltip starts 16 px right of and below the tap. On each axis it flips to the other side
    // of the tap when it would come within 10 px of the far edge. Example: tap x 900, width 200,
    // window 1000 gives 916 + 200 + 10 > 1000, so left becomes max(10, 900 − 200 − 16) = 684.
    double left = tap.x() + TOOLTIP_OFFSET_PX;
    double top = tap.y() + TOOLTIP_OFFSET_PX;
    if (left + tooltip.width() + TOOLTIP_MARGIN_PX > window.width())
        left = std::max(TOOLTIP_MARGIN_PX, tap.x() - tooltip.width() - TOOLTIP_OFFSET_PX);
    if (top + tooltip.height() + TOOLTIP_MARGIN_PX > window.height())
        top = std::max(TOOLTIP_MARGIN_PX, tap.y() - tooltip.height() - TOOLTIP_OFFSET_PX);
    return {left, top};
}

} // namespace render

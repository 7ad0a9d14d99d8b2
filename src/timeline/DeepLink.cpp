/*
 * Reads deep-link queries and command-line link arguments into DeepLink, DeepLinkRange and
 * LinkArgument values, and writes a link argument and a magnitude floor back as text.
 * parseDeepLink and deepLinkRange share queryOf and rangeOf. Each parse owns one LinkLog, which
 * caps the warnings written for that link; its finish call then reports how many lines were held
 * back. Invalid values are dropped, and in parseDeepLink they mark the link as malformed instead
 * of rejecting it.
 */
#include "timeline/DeepLink.h"

#include "geo/LayerNames.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace timeline {

namespace {

Q_LOGGING_CATEGORY(lcLink, "vellora.link")

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are allowed; text that is not a number, or that parses to infinity or
    // NaN, gives no value.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The developer-log lines of one link: DEEP_LINK_MAX_LOG_LINES of them, then only a count.
class LinkLog
{
  public:
    // Whether the next line may be written; a line held back is counted.
    bool take()
    {
        // Lines past the cap are only counted, so a link full of bad values writes at most the cap
        // plus one summary line.
        if (m_written < DEEP_LINK_MAX_LOG_LINES) {
            ++m_written;
            return true;
        }
        ++m_held;
        return false;
    }
    // The line that counts what was held back, if anything was.
    void finish() const
    {
        if (m_held > 0)
            qCWarning(lcLink).noquote() << "and" << m_held << "more lines about this link, not written";
    }

  private:
    int m_written = 0;
    qsizetype m_held = 0;
};

// A value as the log shows it: a long one is cut, so one line stays one line of reasonable length.
QString shown(const QString& value)
{
    constexpr qsizetype MAX_SHOWN_CHARS = 60;
    return value.size() <= MAX_SHOWN_CHARS ? value : value.left(MAX_SHOWN_CHARS) + QStringLiteral("…");
}

QUrlQuery queryOf(const QString& query)
{
    QStringView text(query);
    // Everything from '#' on is dropped, along with one leading '?', so "?days=7#x" and "days=7"
    // give the same items.
    if (const qsizetype fragment = text.indexOf(QLatin1Char('#')); fragment >= 0) text = text.left(fragment);
    if (text.startsWith(QLatin1Char('?'))) text = text.mid(1);
    return QUrlQuery(text.toString());
}

// Every value a key was given, in order.
QStringList valuesOf(const QUrlQuery& q, const char* key)
{
    return q.allQueryItemValues(QLatin1String(key), QUrl::FullyDecoded);
}

// A key's value: its last one when it was given more than once, with a line for each repetition.
std::optional<QString> lastValue(const QUrlQuery& q, const char* key, LinkLog& log)
{
    const QStringList values = valuesOf(q, key);
    if (values.isEmpty()) return std::nullopt;
    // Each later value is logged against the one before it, and the last one wins: days=3&days=7
    // uses 7.
    for (qsizetype i = 1; i < values.size(); ++i)
        if (log.take())
            qCWarning(lcLink).noquote()
                << QStringLiteral("repeated key %1: using %2 instead of %3")
                       .arg(QLatin1String(key), shown(values[i]), shown(values[i - 1]));
    return values.last();
}

std::optional<DeepLinkRange> rangeOf(const QUrlQuery& q, LinkLog& log, bool* malformed = nullptr)
{
    auto ignored = [malformed] {
        if (malformed) *malformed = true;
    };
    const auto daysText = lastValue(q, "days", log);
    // minmag is read before the days check, so its repeated values are logged even when there is
    // no days value and no range results.
    const auto minMagText = lastValue(q, "minmag", log);
    if (!daysText) return std::nullopt;
    const auto days = finiteNumber(*daysText);
    // The count is rounded before the range check: "7.4" gives 7, while "0.4" rounds to 0 and is
    // rejected.
    const double rounded = days ? std::round(*days) : 0;
    if (!days || rounded < 1 || rounded > DEEP_LINK_MAX_DAYS) {
        if (log.take())
            qCWarning(lcLink).noquote() << "ignoring days value" << shown(*daysText) << "(1 to 365 days)";
        ignored();
        return std::nullopt;
    }
    DeepLinkRange range;
    range.days = int(rounded);
    if (minMagText) {
        const auto floor = finiteNumber(*minMagText);
        if (!floor) ignored();
        if (!floor && log.take())
            qCWarning(lcLink).noquote() << "minmag value" << shown(*minMagText) << "is not a number; using 0";
        // A floor that is not a number counts as 0 and marks the link malformed; a number is
        // clamped, so minmag=12 becomes 9 and -1 becomes 0.
        range.minMag = std::clamp(floor.value_or(0), 0.0, 9.0);
    }
    return range;
}

} // namespace

QString layerSwitchForName(const QString& name)
{
    const geo::LayerRow* row = geo::layerRowWhere(&geo::LayerRow::linkName, name);
    return row ? QString::fromLatin1(row->switchId) : QString();
}

DeepLink parseDeepLink(const QString& query)
{
    const QUrlQuery q = queryOf(query);
    LinkLog log;
    DeepLink link;
    link.range = rangeOf(q, log, &link.malformed);

    if (const auto text = lastValue(q, "at", log)) {
        const QStringList parts = text->split(QLatin1Char(','));
        // Splitting an empty string still returns one part, so that case is counted as 0 here;
        // "35.6,139.7,50" counts 3.
        link.atParts = text->isEmpty() ? 0 : int(parts.size());
        const auto lat = parts.size() >= 2 ? finiteNumber(parts[0]) : std::nullopt;
        const auto lon = parts.size() >= 2 ? finiteNumber(parts[1]) : std::nullopt;
        if (lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180) {
            DeepLinkArea area{*lat, *lon, DEEP_LINK_DEFAULT_KM};
            if (parts.size() >= 3) {
                const auto km = finiteNumber(parts[2]);
                // A radius that is missing, not a number, zero or negative keeps
                // DEEP_LINK_DEFAULT_KM; parts after the third are ignored.
                if (km && *km > 0) area.km = *km;
            }
            link.at = area;
        } else {
            link.malformed = true;
            if (log.take())
                qCWarning(lcLink).noquote()
                    << "ignoring at value" << shown(*text) << "(latitude,longitude[,km])";
        }
    }

    // Every `layers` value adds its names: a link that repeats the key asks for all of them.
    const QStringList layerValues = valuesOf(q, "layers");
    for (qsizetype i = 0; i < layerValues.size(); ++i) {
        if (i > 0 && log.take())
            qCWarning(lcLink).noquote() << "repeated key layers: adding" << shown(layerValues[i]);
        // Names are split on commas with empty pieces skipped and then trimmed; each switch is
        // kept once, in the order it was first asked for.
        for (const QString& name : layerValues[i].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString id = layerSwitchForName(name.trimmed());
            if (id.isEmpty()) {
                link.malformed = true;
                if (log.take()) qCWarning(lcLink).noquote() << "ignoring unknown layer" << shown(name);
            } else if (!link.layerSwitches.contains(id)) {
                link.layerSwitches.append(id);
            }
        }
    }
    // Only a last flat value of exactly "1" turns this on; an absent key compares unequal to "1".
    link.flat = lastValue(q, "flat", log) == QLatin1String("1");
    log.finish();
    return link;
}

std::optional<DeepLinkRange> deepLinkRange(const QString& query)
{
    LinkLog log;
    const auto range = rangeOf(queryOf(query), log);
    log.finish();
    return range;
}

std::optional<LinkArgument> readLinkArgument(const QString& argument)
{
    QStringView text(argument);
    LinkArgument link;
    if (const qsizetype mark = text.indexOf(QLatin1Char('#')); mark >= 0) {
        // The license flag is read from the fragment before the fragment is cut off, whatever the
        // rest of the argument is.
        link.license = text.mid(mark + 1) == QLatin1String(DEEP_LINK_LICENSE_FRAGMENT);
        text = text.left(mark);
    }
    const QString prefix = QLatin1String(DEEP_LINK_SCHEME) + QLatin1Char(':');
    if (text.isEmpty() && argument.startsWith(QLatin1Char('#'))) return link; // a fragment alone
    // A bare query that starts with '?' is taken as it is, with no scheme needed.
    if (text.startsWith(QLatin1Char('?'))) {
        link.query = text.toString();
        return link;
    }
    // Otherwise the scheme prefix must come first, compared without regard to case, and the query
    // that is kept includes its '?'.
    if (!text.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    // The scheme alone opens the program and asks for nothing.
    if (const qsizetype mark = text.indexOf(QLatin1Char('?')); mark >= 0)
        link.query = text.mid(mark).toString();
    return link;
}

std::optional<QString> queryFromLinkArgument(const QString& argument)
{
    const auto link = readLinkArgument(argument);
    if (!link) return std::nullopt;
    return link->query;
}

QString linkArgumentText(const LinkArgument& link)
{
    if (!link.license) return link.query;
    return link.query + QLatin1Char('#') + QLatin1String(DEEP_LINK_LICENSE_FRAGMENT);
}

QString deepLinkFloorSuffix(double minMag)
{
    // A floor of 0 or below adds nothing; 4.5 gives " · M4.5+" and 4.0 gives " · M4+", because
    // QString::number drops the trailing zero.
    if (minMag <= 0) return {};
    return QStringLiteral(" · M") + QString::number(minMag) + QLatin1Char('+');
}

} // namespace timeline

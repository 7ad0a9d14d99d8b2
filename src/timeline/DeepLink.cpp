#include "timeline/DeepLink.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace timeline {

namespace {

Q_LOGGING_CATEGORY(lcLink, "vellora.link")

struct LayerName
{
    const char* name;
    const char* switchId;
};

constexpr LayerName LAYER_NAMES[] = {{"slab", "slabToggle"},
                                     {"plates", "plateBoundariesToggle"},
                                     {"volcanoes", "volcanoesToggle"},
                                     {"heatflow", "heatFlowToggle"},
                                     {"grace", "graceToggle"}};

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QUrlQuery queryOf(const QString& query)
{
    return QUrlQuery(query.startsWith(QLatin1Char('?')) ? query.mid(1) : query);
}

QString value(const QUrlQuery& q, const char* key)
{
    return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

std::optional<DeepLinkRange> rangeOf(const QUrlQuery& q)
{
    if (!q.hasQueryItem(QStringLiteral("days"))) return std::nullopt;
    const QString daysText = value(q, "days");
    const auto days = finiteNumber(daysText);
    const double rounded = days ? std::round(*days) : 0;
    if (!days || rounded < 1 || rounded > DEEP_LINK_MAX_DAYS) {
        qCWarning(lcLink).noquote() << "ignoring days value" << daysText << "(1 to 365 days)";
        return std::nullopt;
    }
    DeepLinkRange range;
    range.days = int(rounded);
    if (q.hasQueryItem(QStringLiteral("minmag"))) {
        const QString text = value(q, "minmag");
        const auto floor = finiteNumber(text);
        if (!floor) qCWarning(lcLink).noquote() << "minmag value" << text << "is not a number; using 0";
        range.minMag = std::clamp(floor.value_or(0), 0.0, 9.0);
    }
    return range;
}

} // namespace

QString layerSwitchForName(const QString& name)
{
    for (const LayerName& layer : LAYER_NAMES)
        if (name == QLatin1String(layer.name)) return QLatin1String(layer.switchId);
    return {};
}

DeepLink parseDeepLink(const QString& query)
{
    const QUrlQuery q = queryOf(query);
    DeepLink link;
    link.range = rangeOf(q);

    if (q.hasQueryItem(QStringLiteral("at"))) {
        const QString text = value(q, "at");
        const QStringList parts = text.split(QLatin1Char(','));
        link.atParts = text.isEmpty() ? 0 : int(parts.size());
        const auto lat = parts.size() >= 2 ? finiteNumber(parts[0]) : std::nullopt;
        const auto lon = parts.size() >= 2 ? finiteNumber(parts[1]) : std::nullopt;
        if (lat && lon && std::abs(*lat) <= 90 && std::abs(*lon) <= 180) {
            DeepLinkArea area{*lat, *lon, DEEP_LINK_DEFAULT_KM};
            if (parts.size() >= 3) {
                const auto km = finiteNumber(parts[2]);
                if (km && *km > 0) area.km = *km;
            }
            link.at = area;
        } else {
            qCWarning(lcLink).noquote() << "ignoring at value" << text << "(latitude,longitude[,km])";
        }
    }

    for (const QString& name : value(q, "layers").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = layerSwitchForName(name.trimmed());
        if (id.isEmpty())
            qCWarning(lcLink).noquote() << "ignoring unknown layer" << name;
        else if (!link.layerSwitches.contains(id))
            link.layerSwitches.append(id);
    }
    link.flat = value(q, "flat") == QLatin1String("1");
    return link;
}

std::optional<DeepLinkRange> deepLinkRange(const QString& query)
{
    return rangeOf(queryOf(query));
}

std::optional<QString> queryFromLinkArgument(const QString& argument)
{
    if (argument.startsWith(QLatin1Char('?'))) return argument;
    const QString prefix = QLatin1String(DEEP_LINK_SCHEME) + QLatin1Char(':');
    if (!argument.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype mark = argument.indexOf(QLatin1Char('?'));
    if (mark < 0) return QString(); // the scheme alone: open the program, ask for nothing
    QString query = argument.mid(mark);
    const qsizetype fragment = query.indexOf(QLatin1Char('#'));
    if (fragment >= 0) query.truncate(fragment);
    return query;
}

QString deepLinkFloorSuffix(double minMag)
{
    if (minMag <= 0) return {};
    return QStringLiteral(" · M") + QString::number(minMag) + QLatin1Char('+');
}

} // namespace timeline

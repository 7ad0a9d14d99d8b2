/*
 * Looks up the fixed feed table and builds the request URLs for the USGS and EMSC services.
 * feedInfo is the lookup the other key functions rely on. Each URL is made by net::serviceUrl from
 * a base, a fixed path and, for queries, a QUrlQuery of fixed keys.
 */
#include "quakes/Feeds.h"

#include "net/Endpoints.h"
#include "quakes/IsoDates.h"

#include <QUrlQuery>

namespace quakes {

namespace {
// The event query path shared by the USGS and EMSC queries.
const QString EVENT_QUERY_PATH = QStringLiteral("/fdsnws/event/1/query");
}

std::optional<FeedInfo> feedInfo(const QString& key)
{
    // Exact, case-sensitive match over the eight entries, in table order.
    for (const FeedInfo& feed : FEEDS)
        if (key == QLatin1String(feed.key)) return feed;
    return std::nullopt;
}

bool isFeedKey(const QString& key)
{
    return feedInfo(key).has_value();
}

int feedRangeDays(const QString& key)
{
    const auto feed = feedInfo(key);
    // An unknown key falls back to the default range of 7 days.
    return feed ? feed->rangeDays : DEFAULT_FEED_RANGE_DAYS;
}

// Goes by suffix alone, not the table: "significant_month" gives 30, and any text ending in "_day"
// gives 1.
std::optional<int> feedWindowDays(const QString& key)
{
    if (key.endsWith(QLatin1String("_day"))) return 1;
    if (key.endsWith(QLatin1String("_week"))) return 7;
    if (key.endsWith(QLatin1String("_month"))) return 30;
    return std::nullopt;
}

std::optional<QUrl> feedUrl(const QUrl& usgsBase, const QString& key)
{
    // The key becomes part of the path, so only the known keys are accepted.
    const auto feed = feedInfo(key);
    if (!feed) return std::nullopt;
    // The path uses the table's own key, e.g. "all_week" gives
    // /earthquakes/feed/v1.0/summary/all_week.geojson.
    return net::serviceUrl(
        usgsBase, QStringLiteral("/earthquakes/feed/v1.0/summary/%1.geojson").arg(QLatin1String(feed->key)));
}

QString magnitudeText(double mag)
{
    // Ten significant digits with trailing zeros dropped: 2.5 gives "2.5", 4.0 gives "4", 0 gives
    // "0".
    return QString::number(mag, 'g', 10);
}

QUrl usgsRangeQueryUrl(const QUrl& usgsBase, const QString& startIso, const QString& endIso,
                       std::optional<double> minMag)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("geojson"));
    query.addQueryItem(QStringLiteral("starttime"), startIso);
    query.addQueryItem(QStringLiteral("endtime"), endIso);
    // A missing floor is sent as "0", so minmagnitude is always in the query.
    query.addQueryItem(QStringLiteral("minmagnitude"), magnitudeText(minMag.value_or(0.0)));
    query.addQueryItem(QStringLiteral("orderby"), QStringLiteral("time"));
    return net::serviceUrl(usgsBase, EVENT_QUERY_PATH, query);
}

QUrl usgsAftershockQueryUrl(const QUrl& usgsBase, double lat, double lon, int radiusKm, qint64 startMs,
                            qint64 endMs, double minMag, int limit)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("geojson"));
    // Rounded to 0.001 degree, e.g. 35.68951 gives "35.690".
    query.addQueryItem(QStringLiteral("latitude"), QString::number(lat, 'f', 3));
    query.addQueryItem(QStringLiteral("longitude"), QString::number(lon, 'f', 3));
    query.addQueryItem(QStringLiteral("maxradiuskm"), QString::number(radiusKm));
    query.addQueryItem(QStringLiteral("starttime"), isoDateTimeUTC(startMs));
    query.addQueryItem(QStringLiteral("endtime"), isoDateTimeUTC(endMs));
    query.addQueryItem(QStringLiteral("minmagnitude"), magnitudeText(minMag));
    // Oldest first, unlike the range query's newest-first "time".
    query.addQueryItem(QStringLiteral("orderby"), QStringLiteral("time-asc"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    return net::serviceUrl(usgsBase, EVENT_QUERY_PATH, query);
}

QUrl emscQueryUrl(const QUrl& emscBase, const QString& start, const QString& end,
                  std::optional<double> minMag)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    query.addQueryItem(QStringLiteral("starttime"), start);
    query.addQueryItem(QStringLiteral("endtime"), end);
    // A missing or zero floor leaves minmag out; 2.5 adds "minmag=2.5", and a negative floor is
    // sent as it is.
    if (minMag && *minMag != 0.0) query.addQueryItem(QStringLiteral("minmag"), magnitudeText(*minMag));
    return net::serviceUrl(emscBase, EVENT_QUERY_PATH, query);
}

} // namespace quakes

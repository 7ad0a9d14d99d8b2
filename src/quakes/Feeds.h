#pragma once
// The live feeds (eight fixed windows served as ready-made files) and the addresses of every
// quake service request. Only fixed paths and query keys are appended to a base URL.

#include <QString>
#include <QUrl>

#include <optional>

namespace quakes {

struct FeedInfo
{
    const char* key;      // the feed's key, also the file name of its summary feed
    const char* labelKey; // text key of its entry in the time-range list
    int rangeDays;        // the days the feed covers
};

// In the order the time-range list offers them; all_week is loaded at start.
inline constexpr FeedInfo FEEDS[] = {
    {"all_day", "feed_opt_all_day", 1},     {"2.5_day", "feed_opt_25_day", 1},
    {"all_week", "feed_opt_all_week", 7},   {"2.5_week", "feed_opt_25_week", 7},
    {"4.5_week", "feed_opt_45_week", 7},    {"all_month", "feed_opt_all_month", 30},
    {"2.5_month", "feed_opt_25_month", 30}, {"significant_month", "feed_opt_significant_month", 30},
};
inline constexpr const char* DEFAULT_FEED_KEY = "all_week";
inline constexpr int DEFAULT_FEED_RANGE_DAYS = 7;

std::optional<FeedInfo> feedInfo(const QString& key);
bool isFeedKey(const QString& key);
int feedRangeDays(const QString& key); // 7 for an unknown key

// The days of a feed's EMSC window, by the key's suffix: "_day" 1, "_week" 7, "_month" 30;
// nothing otherwise.
std::optional<int> feedWindowDays(const QString& key);

// The USGS summary feed of a feed key; nothing for a key that is not one of FEEDS.
std::optional<QUrl> feedUrl(const QUrl& usgsBase, const QString& key);

// The USGS event query for a date range: format, starttime, endtime, minmagnitude, orderby.
QUrl usgsRangeQueryUrl(const QUrl& usgsBase, const QString& startIso, const QString& endIso,
                       std::optional<double> minMag);

// The USGS event query for an aftershock sequence: format, latitude and longitude (three
// decimals), maxradiuskm, starttime and endtime (ISO date-times with milliseconds), minmagnitude,
// orderby time-asc and limit.
QUrl usgsAftershockQueryUrl(const QUrl& usgsBase, double lat, double lon, int radiusKm, qint64 startMs,
                            qint64 endMs, double minMag, int limit);

// The EMSC event query: format, starttime, endtime, and minmag only for a floor other than 0.
QUrl emscQueryUrl(const QUrl& emscBase, const QString& start, const QString& end,
                  std::optional<double> minMag);

// A magnitude as query text: "0", "2.5", "4".
QString magnitudeText(double mag);

} // namespace quakes

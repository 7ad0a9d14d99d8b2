#pragma once
// The earthquake data state the application owns.
//
// How the application uses it:
//   quakes::QuakeData data{net::Endpoints::fromEnvironmentAndArgs(args)};   // once, lives all run
//   quakes::loadFeed(data, "all_week", [](const quakes::FeedLoad& load) { ... });  // LiveFeed.h
// The loads hand back records or an error and report nothing themselves: the caller draws them
// and tells the user. Range loads use fetchRangeFeatures / fetchDayFeatures (QuakeFetch.h) and
// put a result in place with replaceAllFeatures, using a generation from beginLoadGeneration so
// that an answer to a superseded request never replaces a newer one.
//
// Every asynchronous result arrives on the thread that owns `data`, from its event loop. Destroying
// `data` abandons pending requests and their callbacks never run.

#include "net/Endpoints.h"
#include "net/HttpClient.h"
#include "quakes/DayCache.h"
#include "quakes/FeatureStats.h"
#include "quakes/QuakeRecord.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace quakes {

inline constexpr int EMSC_FETCH_TIMEOUT_MS = 10000;
// A USGS answer may take as long as it needs while bytes keep arriving (a year over a slow link).
inline constexpr int USGS_STALL_TIMEOUT_MS = 30000;
// ... but not for ever: an answer dribbling a few bytes at a time is given up after this long.
inline constexpr int USGS_TIMEOUT_MS = 10 * 60 * 1000;
// The largest answer read from either event service. The largest real ones (a month of every
// event, a query at the search limit) are a few tens of MB; a longer body is refused as it arrives
// instead of being held in memory whole.
inline constexpr qint64 EVENT_SERVICE_MAX_BODY_BYTES = qint64(64) * 1024 * 1024;
// The event service answers 400 for a query matching more events than this.
inline constexpr int USGS_SEARCH_LIMIT = 20000;
inline constexpr int RANGE_CHUNK_DAYS = 25;
inline constexpr int PLAYBACK_PREFETCH_DAYS = 2;

// What a fetch yields: the records, or the reason it failed.
struct FetchResult
{
    FeatureList features = emptyFeatureList();
    QString error;                             // empty on success
    bool overLimit = false;                    // the service refused the query for matching too many events
    net::Failure failure = net::Failure::None; // why, as the user is told
    int status = 0;                            // the HTTP status of a service error
    bool ok() const { return error.isEmpty(); }
};
using FetchCallback = std::function<void(const FetchResult&)>;

struct QuakeData
{
    explicit QuakeData(net::Endpoints services = {}) : endpoints(std::move(services)) {}
    QuakeData(const QuakeData&) = delete;
    QuakeData& operator=(const QuakeData&) = delete;

    net::Endpoints endpoints;
    net::HttpClient http;
    FeatureList allFeatures = emptyFeatureList(); // the active set, before the magnitude filter
    DayCache dayCache;
    QHash<QString, std::vector<FetchCallback>> dayFetchInFlight; // day key -> callers waiting
    quint64 loadGeneration = 0; // newest loadFeed / range load that may replace allFeatures
    int usgsStallTimeoutMs = USGS_STALL_TIMEOUT_MS;
    int usgsTimeoutMs = USGS_TIMEOUT_MS;
    int emscTimeoutMs = EMSC_FETCH_TIMEOUT_MS;
    std::function<qint64()> nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
};

// A new generation for a load that will replace allFeatures; it supersedes every earlier one.
quint64 beginLoadGeneration(QuakeData& data);
bool isNewestLoad(const QuakeData& data, quint64 generation);
// Puts `features` in place unless a newer load has begun since `generation`; false if it had.
bool replaceAllFeatures(QuakeData& data, quint64 generation, FeatureList features);

} // namespace quakes

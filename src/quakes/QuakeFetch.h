#pragma once
// Fetching quake records: the EMSC supplement, USGS date-range queries (split into chunks of at
// most RANGE_CHUNK_DAYS days, all requested at once), and single days through the day cache.
//
// Every callback runs from the event loop, except that an immediate answer (a day already in the
// cache, or dates that are not "YYYY-MM-DD") is given before the function returns.

#include "quakes/QuakeData.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace quakes {

// The EMSC records of [start, end); never fails: an error status, unreadable body or the
// data.emscTimeoutMs time-out is logged as a warning and yields an empty list.
void fetchEmscRange(QuakeData& data, const QString& start, const QString& end, std::optional<double> minMag,
                    std::function<void(const FeatureList&)> onDone);

// The EMSC records of a live feed's window: from the UTC date feedWindowDays(feedKey) days before
// now up to now, with no magnitude floor. A key without a known suffix yields an empty list.
void fetchEmscWindow(QuakeData& data, const QString& feedKey, std::function<void(const FeatureList&)> onDone);

// The one join of the two services: runs the USGS request and the EMSC request (started by
// `startEmsc`) at once and hands both results to `onDone`. It waits for both, except that a USGS
// failure is handed on at once (with an empty EMSC list).
using EmscStarter = std::function<void(std::function<void(const FeatureList&)> done)>;
void fetchWithSupplement(QuakeData& data, const QUrl& usgsUrl, const EmscStarter& startEmsc,
                         std::function<void(const FetchResult& usgs, const FeatureList& emsc)> onDone);

// USGS records followed by the EMSC records that duplicate none of them; a USGS failure as it is.
FetchResult mergeWithSupplement(const FetchResult& usgs, const FeatureList& emsc);

// The USGS records of one query merged with the EMSC records of the same range; fails when the
// USGS query fails. A range the service refuses for matching more than USGS_SEARCH_LIMIT events is
// asked for again in halves, down to single days.
void fetchRangeFeaturesSingle(QuakeData& data, const QString& startIso, const QString& endIso,
                              std::optional<double> minMag, FetchCallback onDone);

// The [start, end) pieces fetchRangeFeatures asks for: one when the range is at most
// RANGE_CHUNK_DAYS days, else contiguous pieces of RANGE_CHUNK_DAYS and a shorter last one.
// Nothing when a date is not "YYYY-MM-DD".
std::optional<std::vector<std::pair<QString, QString>>> rangeChunks(const QString& startIso,
                                                                    const QString& endIso);

// Records of [startIso, endIso), every chunk at once, joined in chunk order (not de-duplicated
// across chunks). Fails as soon as any chunk fails.
void fetchRangeFeatures(QuakeData& data, const QString& startIso, const QString& endIso,
                        std::optional<double> minMag, FetchCallback onDone);

// One local calendar day: from the cache at once, else shared with a fetch of that day already
// running, else fetched and, on success, cached. A failed day is not cached.
void fetchDayFeatures(QuakeData& data, const QDate& day, FetchCallback onDone);

// Starts background fetches of the PLAYBACK_PREFETCH_DAYS days after (direction +1) or before
// (direction -1) `from` that are neither cached nor in flight; results and failures are ignored.
void prefetchUpcomingDays(QuakeData& data, const QDate& from, int direction);

// The USGS records at `url` (a summary feed or an event query), parsed. Errors are logged.
void fetchUsgsFeatures(QuakeData& data, const QUrl& url, FetchCallback onDone);

} // namespace quakes

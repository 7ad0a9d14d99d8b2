/*
 * Fetches quake records from USGS and the EMSC supplement and joins them. Each asynchronous step
 * keeps its state in a small struct behind a shared_ptr that every pending callback captures, so
 * the state lives until the last answer arrives, in whatever order answers come. Range loads pass
 * through rangeChunks, fetchRangeFeaturesSingle and fetchWithSupplement, then back up through
 * mergeWithSupplement and the chunk join. Single days go through data.dayCache, with one shared
 * request per day in data.dayFetchInFlight. An EMSC failure only leaves the USGS records, while a
 * USGS failure fails the load.
 */
#include "quakes/QuakeFetch.h"

#include "quakes/Feeds.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeMerge.h"
#include "quakes/QuakeParse.h"

#include <QDebug>

#include <memory>

namespace quakes {

namespace {

// Used by fetchEmscWindow to step back whole days from now.
constexpr qint64 MS_PER_DAY = 86400000;

void warnEmscUnavailable(const QString& reason)
{
    qWarning().noquote() << "EMSC supplemental feed unavailable; continuing with USGS only." << reason;
}

// Every failure, transport or parse, logs a warning and hands onDone an empty list, so the EMSC
// side never fails a load. The page base is copied into the callback, which reads nothing from
// data when the answer arrives.
void fetchEmscUrl(QuakeData& data, const QUrl& url, std::function<void(const FeatureList&)> onDone)
{
    net::RequestOptions options;
    options.timeoutMs = data.emscTimeoutMs;
    options.maxBodyBytes = EVENT_SERVICE_MAX_BODY_BYTES;
    data.http.get(
        url,
        [onDone = std::move(onDone), pageBase = data.endpoints.emscPage](const net::HttpResponse& response) {
            if (!response.ok()) {
                warnEmscUnavailable(response.error);
                onDone(emptyFeatureList());
                return;
            }
            ParseResult parsed = parseEmscFeatures(response.body, pageBase);
            if (!parsed.ok()) {
                warnEmscUnavailable(parsed.error);
                onDone(emptyFeatureList());
                return;
            }
            logSkippedFeatures("EMSC", parsed);
            onDone(makeFeatureList(std::move(parsed.records)));
        },
        options);
}

} // namespace

void fetchWithSupplement(QuakeData& data, const QUrl& usgsUrl, const EmscStarter& startEmsc,
                         std::function<void(const FetchResult& usgs, const FeatureList& emsc)> onDone)
{
    // State shared by the two answers through a shared_ptr, so it survives until the later one
    // arrives; `reported` keeps onDone to a single call.
    struct Join
    {
        std::optional<FetchResult> usgs;
        std::optional<FeatureList> emsc;
        bool reported = false;
        std::function<void(const FetchResult&, const FeatureList&)> onDone;

        void settle()
        {
            // Reports once USGS has answered and, if USGS succeeded, once EMSC has too. A USGS
            // failure goes out at once with an empty EMSC list, and the later EMSC arrival then
            // returns here. Example: EMSC first waits; USGS success then reports both.
            if (reported || !usgs || (usgs->ok() && !emsc)) return;
            reported = true;
            onDone(*usgs, emsc ? *emsc : emptyFeatureList());
        }
    };
    auto join = std::make_shared<Join>();
    join->onDone = std::move(onDone);
    startEmsc([join](const FeatureList& emsc) {
        join->emsc = emsc;
        join->settle();
    });
    fetchUsgsFeatures(data, usgsUrl, [join](const FetchResult& usgs) {
        join->usgs = usgs;
        join->settle();
    });
}

FetchResult mergeWithSupplement(const FetchResult& usgs, const FeatureList& emsc)
{
    // A failure passes through unchanged, overLimit included, which fetchRangeFeaturesSingle
    // relies on; an empty supplement skips the merge.
    if (!usgs.ok()) return usgs;
    if (emsc->empty()) return usgs;
    return FetchResult{makeFeatureList(dedupeMergedQuakes(*usgs.features, *emsc)), {}};
}

void fetchUsgsFeatures(QuakeData& data, const QUrl& url, FetchCallback onDone)
{
    net::RequestOptions options;
    options.timeoutMs = data.usgsTimeoutMs;
    options.stallTimeoutMs = data.usgsStallTimeoutMs;
    options.maxBodyBytes = EVENT_SERVICE_MAX_BODY_BYTES;
    data.http.get(
        url,
        [url, onDone = std::move(onDone)](const net::HttpResponse& response) {
            // The service refuses an oversized query with 400 and this phrase in the error body;
            // flagging overLimit lets fetchRangeFeaturesSingle split the range instead of giving
            // up.
            if (response.status == 400 && response.errorBody.contains("exceeds search limit")) {
                FetchResult result{emptyFeatureList(),
                                   QStringLiteral("more than %1 events").arg(USGS_SEARCH_LIMIT)};
                result.overLimit = true;
                result.failure = net::Failure::Status;
                result.status = response.status;
                onDone(result);
                return;
            }
            QString error = response.error;
            net::Failure failure = response.failure;
            ParseResult parsed;
            // Parsing happens only after a transport success; a parse error then takes over, and
            // BadAnswer is reported only when that error is non-empty.
            if (error.isEmpty()) {
                parsed = parseUsgsFeatures(response.body);
                error = parsed.error;
                failure = net::Failure::BadAnswer;
            }
            if (!error.isEmpty()) {
                qWarning().noquote() << "USGS request failed:" << url.toString() << "-" << error;
                FetchResult result{emptyFeatureList(), error};
                result.failure = failure;
                result.status = response.status;
                onDone(result);
                return;
            }
            logSkippedFeatures("USGS", parsed);
            onDone(FetchResult{makeFeatureList(std::move(parsed.records)), {}});
        },
        options);
}

void fetchEmscRange(QuakeData& data, const QString& start, const QString& end, std::optional<double> minMag,
                    std::function<void(const FeatureList&)> onDone)
{
    fetchEmscUrl(data, emscQueryUrl(data.endpoints.emsc, start, end, minMag), std::move(onDone));
}

void fetchEmscWindow(QuakeData& data, const QString& feedKey, std::function<void(const FeatureList&)> onDone)
{
    const auto days = feedWindowDays(feedKey);
    if (!days) {
        onDone(emptyFeatureList());
        return;
    }
    // Starts at the UTC date `days` before now and ends at this instant: with days = 1 and now at
    // 15:00 UTC, the window spans 39 hours.
    const qint64 now = data.nowMs();
    fetchEmscUrl(data,
                 emscQueryUrl(data.endpoints.emsc, isoDayUTC(now - *days * MS_PER_DAY), isoDateTimeUTC(now),
                              std::nullopt),
                 std::move(onDone));
}

void fetchRangeFeaturesSingle(QuakeData& data, const QString& startIso, const QString& endIso,
                              std::optional<double> minMag, FetchCallback onDone)
{
    // Malformed dates are answered before returning, with no request sent.
    if (!parseIsoDate(startIso) || !parseIsoDate(endIso)) {
        onDone(FetchResult{emptyFeatureList(), QStringLiteral("invalid date range")});
        return;
    }
    fetchWithSupplement(
        data, usgsRangeQueryUrl(data.endpoints.usgs, startIso, endIso, minMag),
        [&data, startIso, endIso, minMag](std::function<void(const FeatureList&)> done) {
            fetchEmscRange(data, startIso, endIso, minMag, std::move(done));
        },
        [&data, startIso, endIso, minMag, onDone = std::move(onDone)](const FetchResult& usgs,
                                                                      const FeatureList& emsc) {
            const qint64 days = isoDaysBetween(startIso, endIso).value_or(0);
            // Ends here unless USGS refused for too many events and the range spans more than one
            // day. A refused single day cannot be split, so its overLimit failure becomes the
            // result through mergeWithSupplement.
            if (!usgs.overLimit || days <= 1) {
                if (usgs.overLimit)
                    qWarning().noquote() << "USGS: more than" << USGS_SEARCH_LIMIT << "events on" << startIso
                                         << "alone; the day cannot be loaded";
                onDone(mergeWithSupplement(usgs, emsc));
                return;
            }
            // A busy period: ask for each half, down to single days, and join them in order.
            const QString middle = isoDateAddDays(startIso, int(days / 2)).value_or(endIso);
            qInfo().noquote() << "USGS: more than" << USGS_SEARCH_LIMIT << "events from" << startIso << "to"
                              << endIso << "; asking for each half";
            auto halves =
                std::make_shared<std::pair<std::optional<FetchResult>, std::optional<FetchResult>>>();
            // Waits for both halves, then reports the first half's failure before the second's, or
            // the first half's records followed by the second's. The whole range's EMSC list is
            // dropped on this path; each half fetched and merged its own.
            auto settle = [halves, onDone] {
                if (!halves->first || !halves->second) return;
                if (!halves->first->ok()) return onDone(*halves->first);
                if (!halves->second->ok()) return onDone(*halves->second);
                std::vector<QuakeRecord> joined(*halves->first->features);
                joined.insert(joined.end(), halves->second->features->begin(),
                              halves->second->features->end());
                onDone(FetchResult{makeFeatureList(std::move(joined)), {}});
            };
            fetchRangeFeaturesSingle(data, startIso, middle, minMag, [halves, settle](const FetchResult& r) {
                halves->first = r;
                settle();
            });
            fetchRangeFeaturesSingle(data, middle, endIso, minMag, [halves, settle](const FetchResult& r) {
                halves->second = r;
                settle();
            });
        });
}

std::optional<std::vector<std::pair<QString, QString>>> rangeChunks(const QString& startIso,
                                                                    const QString& endIso)
{
    const auto totalDays = isoDaysBetween(startIso, endIso);
    if (!totalDays) return std::nullopt;
    std::vector<std::pair<QString, QString>> chunks;
    if (*totalDays <= RANGE_CHUNK_DAYS) {
        chunks.emplace_back(startIso, endIso);
        return chunks;
    }
    // Pieces of RANGE_CHUNK_DAYS days from the start, the last one cut at the end: 60 days give
    // [0,25), [25,50), [50,60).
    for (qint64 offset = 0; offset < *totalDays; offset += RANGE_CHUNK_DAYS) {
        const auto from = isoDateAddDays(startIso, int(offset));
        const auto to =
            isoDateAddDays(startIso, int(std::min<qint64>(offset + RANGE_CHUNK_DAYS, *totalDays)));
        if (!from || !to) return std::nullopt;
        chunks.emplace_back(*from, *to);
    }
    return chunks;
}

void fetchRangeFeatures(QuakeData& data, const QString& startIso, const QString& endIso,
                        std::optional<double> minMag, FetchCallback onDone)
{
    const auto chunks = rangeChunks(startIso, endIso);
    if (!chunks) {
        onDone(FetchResult{emptyFeatureList(), QStringLiteral("invalid date range")});
        return;
    }
    if (chunks->size() == 1) {
        fetchRangeFeaturesSingle(data, startIso, endIso, minMag, std::move(onDone));
        return;
    }
    struct Job
    {
        std::vector<FeatureList> parts;
        std::size_t remaining = 0;
        bool failed = false;
        FetchCallback onDone;
    };
    auto job = std::make_shared<Job>();
    // One slot per chunk, filled by index, so the join follows chunk order rather than arrival
    // order.
    job->parts.resize(chunks->size());
    job->remaining = chunks->size();
    job->onDone = std::move(onDone);
    for (std::size_t i = 0; i < chunks->size(); ++i) {
        const auto& [from, to] = (*chunks)[i];
        fetchRangeFeaturesSingle(data, from, to, minMag, [job, i](const FetchResult& result) {
            // The first failing chunk reports, and every later answer is ignored, so onDone runs
            // once; the other requests are not cancelled here.
            if (job->failed) return;
            if (!result.ok()) {
                job->failed = true;
                job->onDone(result);
                return;
            }
            job->parts[i] = result.features;
            // The last chunk to arrive joins all the parts.
            if (--job->remaining > 0) return;
            std::size_t total = 0;
            for (const FeatureList& part : job->parts)
                total += part->size();
            std::vector<QuakeRecord> joined;
            joined.reserve(total);
            for (const FeatureList& part : job->parts)
                joined.insert(joined.end(), part->begin(), part->end());
            job->onDone(FetchResult{makeFeatureList(std::move(joined)), {}});
        });
    }
}

void fetchDayFeatures(QuakeData& data, const QDate& day, FetchCallback onDone)
{
    // onDone may be null, as prefetchUpcomingDays passes nullptr, so each direct call checks it.
    if (!day.isValid()) {
        if (onDone) onDone(FetchResult{emptyFeatureList(), QStringLiteral("invalid day")});
        return;
    }
    // This key is also the query start, and the next day's key is its end, so the range is [day,
    // day + 1).
    const QString key = dayCacheKey(day);
    if (const auto cached = cachedDay(data.dayCache, key)) {
        if (onDone) onDone(FetchResult{*cached, {}});
        return;
    }
    // A fetch of this day is already running, so the caller is queued behind it; a null callback
    // is queued too and skipped later.
    if (auto it = data.dayFetchInFlight.find(key); it != data.dayFetchInFlight.end()) {
        it->push_back(std::move(onDone));
        return;
    }
    // The entry must exist before the fetch starts, because an immediate answer runs the callback
    // below, which takes the entry.
    data.dayFetchInFlight.insert(key, {std::move(onDone)});
    fetchRangeFeatures(data, key, dayCacheKey(day.addDays(1)), std::nullopt,
                       [&data, key](const FetchResult& result) {
                           // Removed before any callback runs, so a waiter asking for the same day
                           // again hits the cache or starts a new fetch instead of joining a
                           // finished one.
                           const std::vector<FetchCallback> waiting = data.dayFetchInFlight.take(key);
                           // Only successes are cached, so a failed day is fetched afresh next
                           // time.
                           if (result.ok()) setCachedDay(data.dayCache, key, result.features);
                           for (const FetchCallback& callback : waiting)
                               if (callback) callback(result);
                       });
}

void prefetchUpcomingDays(QuakeData& data, const QDate& from, int direction)
{
    const int step = direction < 0 ? -1 : 1;
    for (int i = 1; i <= PLAYBACK_PREFETCH_DAYS; ++i) {
        // From day D with direction -1, this gives D-1, then D-2.
        const QDate day = from.addDays(qint64(step) * i);
        const QString key = dayCacheKey(day);
        // The null callback means a fetch here only fills the cache.
        if (day.isValid() && !hasCachedDay(data.dayCache, key) && !data.dayFetchInFlight.contains(key))
            fetchDayFeatures(data, day, nullptr);
    }
}

} // namespace quakes

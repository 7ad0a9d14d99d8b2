/*
 * loadFeed takes a new load generation and has fetchWithSupplement fetch the USGS summary feed
 * alongside the EMSC window. Both answers are merged and passed to finish. finish stores them
 * through replaceAllFeatures, which keeps them only if the generation is still current, then logs
 * and calls onDone. The data object is captured by reference and must outlive the load.
 */
#include "quakes/LiveFeed.h"

#include "quakes/Feeds.h"
#include "quakes/QuakeFetch.h"

#include <QDebug>

namespace quakes {

void loadFeed(QuakeData& data, const QString& key, FeedCallback onDone)
{
    const quint64 generation = beginLoadGeneration(data);
    // Owns the callback and copies of the key and generation, so it stays valid after loadFeed
    // returns.
    auto finish = [&data, generation, key, onDone = std::move(onDone)](const FetchResult& merged,
                                                                       qsizetype emscCount) {
        FeedLoad load;
        load.key = key;
        load.error = merged.error;
        load.failure = merged.failure;
        load.status = merged.status;
        load.features = merged.features;
        load.emscCount = emscCount;
        // The generation lets replaceAllFeatures refuse an answer once a newer load has begun.
        load.current = replaceAllFeatures(data, generation, merged.features);
        if (!load.ok()) qWarning().noquote() << QStringLiteral("loadFeed:%1 failed: %2").arg(key, load.error);
        if (!load.current)
            qInfo().noquote()
                << QStringLiteral("loadFeed:%1 superseded by a newer load; answer discarded").arg(key);
        onDone(load);
    };

    const auto url = feedUrl(data.endpoints.usgs, key);
    if (!url) {
        // An unknown key sends no request; finish runs at once with an empty list and the error.
        finish(FetchResult{emptyFeatureList(), QStringLiteral("unknown feed")}, 0);
        return;
    }
    fetchWithSupplement(
        data, *url,
        [&data, key](std::function<void(const FeatureList&)> done) {
            fetchEmscWindow(data, key, std::move(done));
        },
        [finish](const FetchResult& usgs, const FeatureList& emsc) {
            // emscCount is 0 after a USGS failure, even when EMSC answered.
            finish(mergeWithSupplement(usgs, emsc), usgs.ok() ? qsizetype(emsc->size()) : 0);
        });
}

} // namespace quakes

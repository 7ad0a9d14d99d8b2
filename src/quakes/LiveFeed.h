#pragma once
// Loading one of the live feeds into the active set.

#include "quakes/QuakeData.h"

#include <QString>

#include <functional>

namespace quakes {

// What one live-feed load yields.
struct FeedLoad
{
    QString key;
    QString error;                             // empty on success: the USGS feed's failure otherwise
    net::Failure failure = net::Failure::None; // why, as the user is told
    int status = 0;                            // the HTTP status of a service error
    FeatureList features = emptyFeatureList(); // USGS merged with EMSC; empty on failure
    qsizetype emscCount = 0;                   // EMSC records of the feed's window (0 when it failed)
    bool current = false;                      // put in place as allFeatures; false once superseded
    bool ok() const { return error.isEmpty(); }
};
using FeedCallback = std::function<void(const FeedLoad&)>;

// Fetches the USGS summary feed `key` and the EMSC records of its window at once and merges
// them. Unless a newer load has begun since, the merged set (or, after a USGS failure, an empty
// set) becomes data.allFeatures. `onDone` gets the outcome either way, from the event loop, or
// before this returns for a key that is not a feed.
void loadFeed(QuakeData& data, const QString& key, FeedCallback onDone);

} // namespace quakes

#pragma once
// Loading one of the live feeds into the active set.

#include "quakes/QuakeData.h"

#include <QString>

namespace quakes {

// Fetches the USGS summary feed `key` and the EMSC records of its window at once, merges them
// into data.allFeatures and reports through `hooks`: the status line (loading, then the drawn
// count or the fetch error), the loading counter, the start-up console steps
// "usgs feed · <key>" and "emsc euro-med", drawing, and the coverage line in the developer log.
// A USGS failure leaves allFeatures empty. An answer to a load that a newer load has superseded
// changes neither allFeatures, the drawing nor the status line.
void loadFeed(QuakeData& data, const QString& key, const LoadHooks& hooks);

} // namespace quakes

#pragma once
// A live-feed load as the user sees it: the status line (loading, then the drawn count or the
// fetch error), the failure card with its retry, the loading indicator, the start-up console steps "usgs feed
// · <key>" and "emsc euro-med", and the coverage line in the developer log.

#include "quakes/LiveFeed.h"

#include <functional>

namespace app {

class Progress;

// Draws the records through the magnitude filter; returns how many were drawn.
using DrawQuakes = std::function<int(const quakes::FeatureList&)>;
using CurrentFilter = std::function<quakes::MagnitudeFilter()>;

// Loads `key` into data.allFeatures, draws a load that is still current with `draw` and reports
// through `progress`. Without `draw` the count is the number of records within `filter` (0-10
// without one). An answer a newer load superseded changes neither the drawing nor the status.
void loadLiveFeed(quakes::QuakeData& data, const QString& key, Progress& progress, DrawQuakes draw,
                  CurrentFilter filter);

} // namespace app

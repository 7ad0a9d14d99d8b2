/*
 * Each load takes the next generation number; only a result carrying the newest one may replace
 * allFeatures.
 */
#include "quakes/QuakeData.h"

namespace quakes {

quint64 beginLoadGeneration(QuakeData& data)
{
    return ++data.loadGeneration;
}

bool isNewestLoad(const QuakeData& data, quint64 generation)
{
    return generation == data.loadGeneration;
}

bool replaceAllFeatures(QuakeData& data, quint64 generation, FeatureList features)
{
    if (!isNewestLoad(data, generation)) return false;
    // A null list is stored as an empty one.
    data.allFeatures = features ? std::move(features) : emptyFeatureList();
    return true;
}

} // namespace quakes

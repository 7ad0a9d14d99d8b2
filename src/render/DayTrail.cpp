/*
 * Keeps a window of the newest days: each push appends a day and then pops the oldest until at
 * most dayTrailLength remain, a length change trims the same way, and concatenateTrail merges
 * every day's events, oldest first.
 */
#include "render/DayTrail.h"

#include <algorithm>

namespace render {

namespace {

void trimTrail(DayTrail& trail)
{
    while (int(trail.dayHistory.size()) > trail.dayTrailLength)
        trail.dayHistory.pop_front();
}

} // namespace

void resetDayTrail(DayTrail& trail)
{
    trail.dayHistory.clear();
}

void pushDayToTrail(DayTrail& trail, const QString& date, quakes::FeatureList features)
{
    // A null list is stored as an empty one, so concatenateTrail can read every day's features.
    trail.dayHistory.push_back({date, features ? std::move(features) : quakes::emptyFeatureList()});
    trimTrail(trail);
}

bool setDayTrailLength(DayTrail& trail, int length)
{
    trail.dayTrailLength = std::clamp(length, DAY_TRAIL_LENGTH_MIN, DAY_TRAIL_LENGTH_MAX);
    trimTrail(trail);
    return !trail.dayHistory.empty();
}

quakes::FeatureList concatenateTrail(const DayTrail& trail)
{
    // One day returns its own list; an empty trail falls through and yields an empty list.
    if (trail.dayHistory.size() == 1) return trail.dayHistory.front().features;
    // The total is counted first so that the inserts below never reallocate.
    std::size_t total = 0;
    for (const TrailDay& day : trail.dayHistory)
        total += day.features->size();
    std::vector<quakes::QuakeRecord> all;
    all.reserve(total);
    for (const TrailDay& day : trail.dayHistory)
        all.insert(all.end(), day.features->begin(), day.features->end());
    return quakes::makeFeatureList(std::move(all));
}

} // namespace render

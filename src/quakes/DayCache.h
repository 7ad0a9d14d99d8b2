#pragma once
// Single days of quake records kept in memory for day-by-day playback. Days are evicted in the
// order they were stored (storing a day again moves it to the newest end); reading does not
// change that order. The capacity is fixed once at start from the machine's memory.

#include "quakes/QuakeRecord.h"

#include <QHash>
#include <QString>

#include <list>
#include <optional>

namespace quakes {

inline constexpr int DAY_CACHE_MIN_DAYS = 200;
inline constexpr int DAY_CACHE_MAX_DAYS = 4000;
inline constexpr int DAY_CACHE_DAYS_PER_GB = 300;
inline constexpr double DAY_CACHE_DEFAULT_MEMORY_GB = 4.0;

// max(200, min(4000, round(gb × 300))), with 4 GB when the memory is unknown.
int estimateDayCacheCapacity(std::optional<double> memoryGb);

// The machine's physical memory in GB, when the platform tells.
std::optional<double> physicalMemoryGb();

struct DayCache
{
    int capacity = estimateDayCacheCapacity(physicalMemoryGb());
    std::list<std::pair<QString, FeatureList>> days; // oldest stored first
    QHash<QString, std::list<std::pair<QString, FeatureList>>::iterator> index;
};

void setCachedDay(DayCache& cache, const QString& key, FeatureList features);
std::optional<FeatureList> cachedDay(const DayCache& cache, const QString& key);
bool hasCachedDay(const DayCache& cache, const QString& key);

} // namespace quakes

/*
 * Sizes and runs an in-memory cache of feature lists keyed by day. The days list runs from oldest
 * stored to newest, and the index maps each key to its list node, so finding, replacing and
 * evicting a day need no search. Erasing other nodes leaves std::list iterators valid, which the
 * stored iterators rely on.
 */
#include "quakes/DayCache.h"

#include <algorithm>
#include <cmath>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace quakes {

int estimateDayCacheCapacity(std::optional<double> memoryGb)
{
    double gb = DAY_CACHE_DEFAULT_MEMORY_GB;
    if (memoryGb && std::isfinite(*memoryGb) && *memoryGb > 0.0) gb = *memoryGb;
    // For example, 16 GB gives 4800, clamped to 4000; 0.5 GB gives 150, raised to 200. Large
    // inputs are capped before multiplying.
    const double days = std::round(std::min(gb, 1e6) * DAY_CACHE_DAYS_PER_GB);
    return int(std::clamp(days, double(DAY_CACHE_MIN_DAYS), double(DAY_CACHE_MAX_DAYS)));
}

std::optional<double> physicalMemoryGb()
{
    constexpr double bytesPerGb = 1024.0 * 1024.0 * 1024.0;
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) return double(status.ullTotalPhys) / bytesPerGb;
#elif defined(Q_OS_UNIX) && defined(_SC_PHYS_PAGES)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) return double(pages) * double(pageSize) / bytesPerGb;
#endif
    return std::nullopt;
}

void setCachedDay(DayCache& cache, const QString& key, FeatureList features)
{
    if (auto it = cache.index.find(key); it != cache.index.end()) {
        cache.days.erase(it.value());
        cache.index.erase(it);
    }
    // A features value that tests false is stored as emptyFeatureList(), so a cache hit always
    // yields a usable list.
    cache.days.emplace_back(key, features ? std::move(features) : emptyFeatureList());
    cache.index.insert(key, std::prev(cache.days.end()));
    // A negative capacity counts as zero, which evicts everything, including the day just stored.
    while (qsizetype(cache.days.size()) > std::max(cache.capacity, 0)) {
        cache.index.remove(cache.days.front().first);
        cache.days.pop_front();
    }
}

std::optional<FeatureList> cachedDay(const DayCache& cache, const QString& key)
{
    const auto it = cache.index.constFind(key);
    if (it == cache.index.constEnd()) return std::nullopt;
    return it.value()->second;
}

bool hasCachedDay(const DayCache& cache, const QString& key)
{
    return cache.index.contains(key);
}

} // namespace quakes

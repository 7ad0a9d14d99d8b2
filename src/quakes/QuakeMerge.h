#pragma once
// Merging the supplemental EMSC records into the USGS records so that an event reported by both
// catalogues is shown once, as the USGS record.

#include "quakes/QuakeRecord.h"

#include <vector>

namespace quakes {

inline constexpr qint64 DUP_TIME_WINDOW_MS = 120000;
inline constexpr double DUP_DISTANCE_KM = 100.0;

// Great-circle distance (haversine on a sphere of diameter 12,742 km).
double quakeDistanceKm(double lon1, double lat1, double lon2, double lat2);

// All primary records in the order given, then, in the order given, every secondary record that
// duplicates no primary record. A secondary record duplicates a primary one when it lies both
// within DUP_TIME_WINDOW_MS and within DUP_DISTANCE_KM of it (both inclusive); near in time but
// far away, or close by at another time, it is a different event and is kept. Secondary records
// are not compared with each other. A secondary record meets the primary records of its time
// window one by one while they are few, else a position and time index (a k-d tree of tight
// boxes) of them: O((n + m) log n), also when thousands of records share one time or one place;
// only records crowded onto the very limit of one another (within rounding of 100 km) are
// compared one by one. Pure; runs on the interface thread (20,000 + 20,000 records at one
// instant take under 20 ms).
std::vector<QuakeRecord> dedupeMergedQuakes(const std::vector<QuakeRecord>& primary,
                                            const std::vector<QuakeRecord>& secondary);

} // namespace quakes

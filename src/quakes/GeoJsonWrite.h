#pragma once
// Records as a GeoJSON FeatureCollection in the shape of the USGS event service's answer, so that
// parseUsgsFeatures (QuakeParse.h) reads it back: per feature `id`, properties `mag`, `place`,
// `time`, `updated`, `url` and `type`, and a Point [longitude, latitude, depth km]. A missing
// magnitude or time is null; a missing depth leaves the point with two coordinates. The USGS
// reader gives back every field but `updated`, which it does not read.

#include "quakes/QuakeRecord.h"

#include <QByteArray>

#include <span>

namespace quakes {

QByteArray writeGeoJson(std::span<const QuakeRecord> records);

} // namespace quakes

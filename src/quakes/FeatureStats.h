#pragma once
// Counting and describing a set of records for the status line and the developer log.

#include "quakes/QuakeRecord.h"

#include <QString>

#include <cmath>

#include <optional>
#include <utility>

namespace quakes {

struct MagStats
{
    qsizetype count = 0;       // records whose magnitude is a number
    std::optional<double> min; // empty when count is 0
    std::optional<double> max;
};

MagStats getFeatureMagStats(const std::vector<QuakeRecord>& features);

// The magnitude filter in force: lower and upper slider values, both inclusive.
using MagnitudeFilter = std::pair<double, double>;
inline constexpr MagnitudeFilter DEFAULT_MAGNITUDE_FILTER{0.0, 10.0};

// The one filter rule: a missing or non-numeric magnitude counts as 0; both ends inclusive.
inline bool withinMagnitudeFilter(const QuakeRecord& r, MagnitudeFilter filter)
{
    const double m = r.mag && std::isfinite(*r.mag) ? *r.mag : 0.0;
    return m >= filter.first && m <= filter.second;
}

// Records that pass the filter.
qsizetype countWithinMagnitudeFilter(const std::vector<QuakeRecord>& features, MagnitudeFilter filter);

// "<source>: fetched=N, displayed=N, magRange=min-max, magnitudeFilter=lo-hi" (magRange "n/a"
// when no record has a magnitude).
QString formatFeatureCoverage(const QString& source, const std::vector<QuakeRecord>& features,
                              qsizetype displayed, MagnitudeFilter filter);

// Writes that line to the developer log (the error output).
void logFeatureCoverage(const QString& source, const std::vector<QuakeRecord>& features, qsizetype displayed,
                        MagnitudeFilter filter);

} // namespace quakes

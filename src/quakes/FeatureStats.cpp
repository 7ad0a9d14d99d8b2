/*
 * Sums up a record set's magnitudes and builds the coverage text. formatFeatureCoverage combines
 * getFeatureMagStats with magnitudeText from Feeds, and logFeatureCoverage sends that text to
 * qInfo.
 */
#include "quakes/FeatureStats.h"

#include "quakes/Feeds.h"

#include <QDebug>

#include <algorithm>

namespace quakes {

MagStats getFeatureMagStats(const std::vector<QuakeRecord>& features)
{
    MagStats stats;
    for (const QuakeRecord& r : features) {
        // Records without a magnitude are neither counted nor part of the range.
        if (!r.mag) continue;
        ++stats.count;
        // The first magnitude seeds both min and max; later ones widen them.
        stats.min = stats.min ? std::min(*stats.min, *r.mag) : *r.mag;
        stats.max = stats.max ? std::max(*stats.max, *r.mag) : *r.mag;
    }
    return stats;
}

qsizetype countWithinMagnitudeFilter(const std::vector<QuakeRecord>& features, MagnitudeFilter filter)
{
    return std::count_if(features.begin(), features.end(),
                         [&](const QuakeRecord& r) { return withinMagnitudeFilter(r, filter); });
}

QString formatFeatureCoverage(const QString& source, const std::vector<QuakeRecord>& features,
                              qsizetype displayed, MagnitudeFilter filter)
{
    const MagStats stats = getFeatureMagStats(features);
    // Min and max are set whenever count > 0. One decimal, so magnitudes 0.96 to 7.1 read
    // "1.0-7.1".
    const QString magRange = stats.count > 0
                                 ? QStringLiteral("%1-%2").arg(QString::number(*stats.min, 'f', 1),
                                                               QString::number(*stats.max, 'f', 1))
                                 : QStringLiteral("n/a");
    return QStringLiteral("%1: fetched=%2, displayed=%3, magRange=%4, magnitudeFilter=%5-%6")
        .arg(source, QString::number(features.size()), QString::number(displayed), magRange,
             magnitudeText(filter.first), magnitudeText(filter.second));
}

void logFeatureCoverage(const QString& source, const std::vector<QuakeRecord>& features, qsizetype displayed,
                        MagnitudeFilter filter)
{
    qInfo().noquote() << formatFeatureCoverage(source, features, displayed, filter);
}

} // namespace quakes

#include "quakes/LiveFeed.h"

#include "quakes/Feeds.h"
#include "quakes/QuakeFetch.h"
#include "quakes/QuakeMerge.h"

#include <QDebug>

namespace quakes {

namespace {

const QString EMSC_STEP = QStringLiteral("emsc euro-med");

QString usgsStep(const QString& key)
{
    return QStringLiteral("usgs feed · ") + key;
}

QString eventsDetail(qsizetype count)
{
    return QStringLiteral("%1 events").arg(count);
}

void setStatus(const LoadHooks& hooks, const QString& key, const QVariantMap& vars = {})
{
    if (hooks.setStatus) hooks.setStatus(key, vars);
}

void finishFailed(QuakeData& data, quint64 generation, const QString& key, const QString& error,
                  const LoadHooks& hooks)
{
    qWarning().noquote() << QStringLiteral("loadFeed:%1 failed: %2").arg(key, error);
    if (replaceAllFeatures(data, generation, emptyFeatureList())) {
        if (hooks.buildQuakes) hooks.buildQuakes(data.allFeatures);
        setStatus(hooks, QStringLiteral("status_error_fetch"));
    }
    if (hooks.bootFail) {
        hooks.bootFail(usgsStep(key));
        hooks.bootFail(EMSC_STEP);
    }
    if (hooks.endLoad) hooks.endLoad();
}

void finishLoaded(QuakeData& data, quint64 generation, const QString& key, const FeatureList& usgs,
                  const FeatureList& emsc, const LoadHooks& hooks)
{
    const MagnitudeFilter filter = hooks.magnitudeFilter ? hooks.magnitudeFilter() : DEFAULT_MAGNITUDE_FILTER;
    FeatureList all = emsc->empty() ? usgs : makeFeatureList(dedupeMergedQuakes(*usgs, *emsc));
    qsizetype drawn = 0;
    if (replaceAllFeatures(data, generation, all)) {
        drawn = hooks.buildQuakes ? hooks.buildQuakes(data.allFeatures)
                                  : countWithinMagnitudeFilter(*data.allFeatures, filter);
        logFeatureCoverage(QStringLiteral("loadFeed:") + key, *data.allFeatures, drawn, filter);
        setStatus(hooks, QStringLiteral("status_records"), {{QStringLiteral("n"), drawn}});
    } else {
        qInfo().noquote()
            << QStringLiteral("loadFeed:%1 superseded by a newer load; answer discarded").arg(key);
        drawn = countWithinMagnitudeFilter(*all, filter);
    }
    if (hooks.bootOk) {
        hooks.bootOk(usgsStep(key), eventsDetail(drawn));
        hooks.bootOk(EMSC_STEP, eventsDetail(qsizetype(emsc->size())));
    }
    if (hooks.endLoad) hooks.endLoad();
}

} // namespace

void loadFeed(QuakeData& data, const QString& key, const LoadHooks& hooks)
{
    const quint64 generation = beginLoadGeneration(data);
    setStatus(hooks, QStringLiteral("status_loading"));
    if (hooks.beginLoad) hooks.beginLoad();
    if (hooks.bootStep) {
        hooks.bootStep(usgsStep(key));
        hooks.bootStep(EMSC_STEP);
    }

    const auto url = feedUrl(data.endpoints.usgs, key);
    if (!url) {
        finishFailed(data, generation, key, QStringLiteral("unknown feed"), hooks);
        return;
    }

    struct Join
    {
        std::optional<FetchResult> usgs;
        std::optional<FeatureList> emsc;
        bool finished = false;
    };
    auto join = std::make_shared<Join>();
    auto settle = [&data, join, generation, key, hooks] {
        if (join->finished || !join->usgs) return;
        if (!join->usgs->ok()) {
            join->finished = true;
            finishFailed(data, generation, key, join->usgs->error, hooks);
        } else if (join->emsc) {
            join->finished = true;
            finishLoaded(data, generation, key, join->usgs->features, *join->emsc, hooks);
        }
    };
    fetchEmscWindow(data, key, [join, settle](const FeatureList& emsc) {
        join->emsc = emsc;
        settle();
    });
    fetchUsgsFeatures(data, *url, [join, settle](const FetchResult& usgs) {
        join->usgs = usgs;
        settle();
    });
}

} // namespace quakes

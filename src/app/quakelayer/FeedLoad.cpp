/*
 * Drives one live-feed load as the user sees it: it sets the loading status, opens the load
 * indicator and marks both console steps started, then hands a completion callback to
 * quakes::loadFeed. That callback draws or counts the answer, but only a load that is still
 * current changes the status and may raise the failure card with a retry. Both the failure and the
 * success path close both console steps and end the load, so the indicator is balanced whichever
 * way the answer comes.
 */
#include "app/quakelayer/FeedLoad.h"

#include "app/Progress.h"

namespace app {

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

} // namespace

void loadLiveFeed(quakes::QuakeData& data, const QString& key, Progress& progress, DrawQuakes draw,
                  CurrentFilter filter)
{
    progress.status(QStringLiteral("status_loading"));
    progress.beginLoad();
    progress.stepStarted(usgsStep(key));
    progress.stepStarted(EMSC_STEP);
    quakes::loadFeed(data, key, [&data, &progress, draw, filter](const quakes::FeedLoad& load) {
        // The filter is read when the answer arrives, not when the load starts, so a slider moved
        // meanwhile is honoured; without a filter callback the default range is used.
        const quakes::MagnitudeFilter magnitudes = filter ? filter() : quakes::DEFAULT_MAGNITUDE_FILTER;
        if (!load.ok()) {
            if (load.current) {
                if (draw) draw(data.allFeatures); // clears what the previous load drew
                progress.status(QStringLiteral("status_error_fetch"));
                progress.loadFailed(load.failure, load.status,
                                    [&data, &progress, key = load.key, draw, filter] {
                                        loadLiveFeed(data, key, progress, draw, filter);
                                    });
            }
            progress.stepFailed(usgsStep(load.key));
            progress.stepFailed(EMSC_STEP);
            progress.endLoad();
            return;
        }
        qsizetype count = 0;
        if (load.current) {
            // A current load is drawn and the drawn count reported; without a draw callback it is
            // only counted through the filter.
            count = draw ? draw(data.allFeatures)
                         : quakes::countWithinMagnitudeFilter(*data.allFeatures, magnitudes);
            quakes::logFeatureCoverage(QStringLiteral("loadFeed:") + load.key, *data.allFeatures, count,
                                       magnitudes);
            progress.status(QStringLiteral("status_records"), {{QStringLiteral("n"), count}});
            progress.loadSucceeded();
        } else {
            // A superseded load is counted from its own features and only fills the console step,
            // leaving drawing and status alone.
            count = quakes::countWithinMagnitudeFilter(*load.features, magnitudes);
        }
        progress.stepDone(usgsStep(load.key), eventsDetail(count));
        progress.stepDone(EMSC_STEP, eventsDetail(load.emscCount));
        progress.endLoad();
    });
}

} // namespace app

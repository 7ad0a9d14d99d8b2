/*
 * Turns timeline bar clicks, feed choices, trailing-day requests, playback steps and link queries
 * into period loads, and keeps the bar's marks and the period label in line with what the globe
 * shows. A bar selection stops playback, raises a selection counter, marks its week boxes Loading
 * and hands a Period to loadCustomRange, which goes through loadRange. loadRange reports to
 * Progress, tags the fetch with a load generation, and calls `draw`, `retry` and `settled` from
 * the fetch callback. Playback calls back into loadDayData for each day, which adds the day to the
 * layer's trail only when no other load began meanwhile. Until attach runs, m_model and m_shell
 * are null, and the bar methods return early or only store state.
 */
#include "app/timeline/Timeline.h"

#include "app/FrameLoop.h"
#include "app/MarkerOwner.h"
#include "app/Progress.h"
#include "app/World.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/view/ViewControl.h"
#include "quakes/Feeds.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeFetch.h"
#include "timeline/DayBuckets.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcTimeline, "vellora.timeline")

QVariantMap periodRecords(const QString& label, qsizetype n)
{
    // Status-line arguments for a period: its label and its record count `n`, used by the period
    // and day record messages.
    return {{QStringLiteral("label"), label}, {QStringLiteral("n"), n}};
}

} // namespace

Timeline::Timeline(World& world, quakes::QuakeData& data, QuakeLayer& layer, MarkerOwner& markers,
                   const ui::I18n& i18n, Progress& progress, QObject* parent)
    : QObject(parent), m_world(world), m_data(data), m_layer(layer), m_markers(markers), m_i18n(i18n),
      m_progress(progress), m_playback([this](const QDate& day, int direction, std::function<void()> done) {
          // Playback asks for each day through this loader, passing the day, its step direction
          // and a `done` callback that the day's fetch callback runs.
          loadDayData(day, direction, std::move(done));
      })
{
    // A view taking the markers over stops the days where they are.
    m_markers.setStopPlayback([this] { stopPlayback(); });
}

// Must run before the bar methods do anything: it stores the shell, the bar model and the view
// targets. It then builds the bar for the year the year list currently shows.
void Timeline::attach(ui::Shell& shell, ViewTargets targets)
{
    m_shell = &shell;
    m_model = shell.timeline();
    m_view = std::move(targets);
    buildTimeline(shell.yearChoice()->currentValue().toInt());
}

QString Timeline::lastNDays(int days) const
{
    // Translated "last N days" label with the count as its `days` argument.
    return m_i18n.t(QStringLiteral("last_n_days"), {{QStringLiteral("days"), days}});
}

void Timeline::setPeriod(const QString& label)
{
    // Written by an action, the label keeps its language until the next action writes it.
    m_period = label;
    // The label is stored even without a shell, so a later attach-free caller still sees it in
    // m_period.
    if (m_shell) m_shell->stats()->setPeriodLabel(label);
}

void Timeline::setYear(int year)
{
    if (m_shell) m_shell->yearChoice()->setCurrentValue(QString::number(year));
    // Rebuilding the bar clears its marks, so the callers re-mark with markShown afterwards.
    if (m_model) m_model->buildTimeline(year);
}

void Timeline::buildTimeline(int year)
{
    if (!m_model) return;
    m_model->buildTimeline(year);
    // A fresh bar has no selected period yet, so the label shows the dash; m_shownFrom and
    // m_shownTo are left as they were.
    setPeriod(QStringLiteral("–"));
}

void Timeline::reportPeriodRecords(const QString& label, int drawn)
{
    // Zero drawn records picks the empty-period message; either way the load counts as succeeded.
    m_progress.status(drawn > 0 ? QStringLiteral("status_period_records")
                                : QStringLiteral("status_period_empty"),
                      periodRecords(label, drawn));
    m_progress.loadSucceeded();
}

void Timeline::showYear(int year)
{
    // Playback is stopped before the bar changes years, so no running day step re-marks the old
    // year.
    stopPlayback();
    if (!m_model) return;
    m_model->buildTimeline(year);
    // Re-marks the shown window on the new year's boxes; a window lying outside that year hits no
    // box and leaves the bar cleared.
    markShown();
}

void Timeline::setShown(const QDateTime& from, const QDateTime& to)
{
    m_shownFrom = from;
    m_shownTo = to;
}

void Timeline::setShown(const timeline::Period& period)
{
    // Both ends become local midnights, so a period ending on 1 April covers up to, but not into,
    // 1 April.
    setShown(period.start.startOfDay(), period.end.startOfDay());
}

void Timeline::showCustomPeriod()
{
    // The feed list's empty entry is relabelled as a custom period, since the globe no longer
    // shows a live feed.
    if (m_shell) m_shell->feedChoice()->setNoneText(QStringLiteral("feed_custom"));
}

// Callers check m_model first. Each week box overlapping [m_shownFrom, m_shownTo) is marked
// Active; a month is active only when it has boxes and every one of them overlaps, and the year
// only when all 12 months are. Example: a 7-day window that touches two March boxes marks those
// two, leaves March and the year inactive. With nothing shown yet the bar is only cleared.
void Timeline::markShown()
{
    m_model->clearSelection();
    if (!m_shownFrom.isValid()) return;
    bool wholeYear = true;
    for (int m = 0; m < 12; ++m) {
        const auto& boxes = m_model->weekBoxes(m);
        // A month with no boxes counts as not fully covered, which also keeps the year inactive.
        bool all = !boxes.empty();
        for (std::size_t w = 0; w < boxes.size(); ++w) {
            const bool hit = timeline::overlapsWindow(boxes[w].period, m_shownFrom, m_shownTo);
            if (hit) m_model->setWeekMark(m, int(w), ui::TimelineModel::Active);
            all = all && hit;
        }
        m_model->setMonthActive(m, all);
        wholeYear = wholeYear && all;
    }
    m_model->setYearActive(wholeYear);
}

int Timeline::beginSelection()
{
    stopPlayback();
    if (m_model) m_model->clearSelection();
    // The returned number is captured by the selection's load so its settled callback can tell
    // whether it is still the latest.
    return ++m_selection;
}

// Example: a week click gets selection 3, a month click gets 4 before the week's load ends; the
// week's callback sees 3 ≠ 4 and leaves the month's Loading marks alone.
void Timeline::settleSelection(int selection)
{
    // A later selection owns the marks now.
    if (m_model && selection == m_selection) m_model->clearLoading();
}

void Timeline::selectSingleWeek(int month0, int week)
{
    if (!m_model) return;
    const auto& boxes = m_model->weekBoxes(month0);
    // An out-of-range week is ignored before beginSelection, so playback and the current marks
    // stay untouched.
    if (week < 0 || std::size_t(week) >= boxes.size()) return;
    const int selection = beginSelection();
    const timeline::WeekBox box = boxes[std::size_t(week)];
    m_model->setWeekMark(month0, week, ui::TimelineModel::Loading);
    const QString label = m_model->weekPeriodLabel(month0, week);
    setPeriod(label);
    setShown(box.period);
    // Playback resumes from the first day of the chosen week.
    m_playback.setPlayDate(box.period.start);
    loadCustomRange(box.period, label, std::nullopt, [this, selection] { settleSelection(selection); });
}

void Timeline::selectWholeMonth(int month0)
{
    // `month0` is zero-based, 0 to 11; anything else is ignored before playback or marks change.
    if (!m_model || month0 < 0 || month0 >= 12) return;
    const int selection = beginSelection();
    const int year = m_model->year();
    m_model->setMonthActive(month0, true);
    for (std::size_t w = 0; w < m_model->weekBoxes(month0).size(); ++w)
        m_model->setWeekMark(month0, int(w), ui::TimelineModel::Loading);
    setPeriod(m_i18n.formatMonthYearLabel(year, month0));
    const timeline::Period period = timeline::monthPeriod(year, month0);
    setShown(period);
    m_playback.setPlayDate(period.start);
    // m_period now holds the month label just set, so the load reports under it.
    loadCustomRange(period, m_period, std::nullopt, [this, selection] { settleSelection(selection); });
}

void Timeline::selectWholeYear()
{
    if (!m_model) return;
    const int selection = beginSelection();
    const int year = m_model->year();
    m_model->setYearActive(true);
    for (int m = 0; m < 12; ++m) {
        m_model->setMonthActive(m, true);
        for (std::size_t w = 0; w < m_model->weekBoxes(m).size(); ++w)
            m_model->setWeekMark(m, int(w), ui::TimelineModel::Loading);
    }
    // The label keeps the magnitude filter in force at the click.
    const quakes::MagnitudeFilter filter = m_layer.magnitudeFilter();
    // Bounds are formatted with one decimal, so a filter of (2.5, 9) reads "2.5" and "9.0".
    setPeriod(m_i18n.t(QStringLiteral("year_whole_label"),
                       {{QStringLiteral("year"), QString::number(year)},
                        {QStringLiteral("min"), QString::number(filter.first, 'f', 1)},
                        {QStringLiteral("max"), QString::number(filter.second, 'f', 1)}}));
    const timeline::Period period = timeline::yearPeriod(year);
    setShown(period);
    m_playback.setPlayDate(period.start);
    loadCustomRange(period, m_period, std::nullopt, [this, selection] { settleSelection(selection); });
}

// Marks the window from now minus `days` to now; at noon on 10 March with 7 days that is 3 March
// noon to 10 March noon. Playback stops even when there is no bar yet.
void Timeline::syncTimelineToRelativeRange(int days, const QString& label)
{
    stopPlayback();
    const QDateTime end = QDateTime::currentDateTime();
    const QDateTime start = end.addDays(-days);
    if (!m_model) return;
    // Switching years rebuilds the bar, which markShown below then fills in.
    if (m_model->year() != end.date().year()) setYear(end.date().year());
    setShown(start, end);
    markShown();
    // An empty label falls back to the translated "last N days" text.
    setPeriod(label.isEmpty() ? lastNDays(days) : label);
}

// Does not stop playback, because loadDayData calls it on every playback step.
void Timeline::syncTimelineToDay(const QDate& day)
{
    if (!m_model) return;
    if (m_model->year() != day.year()) setYear(day.year());
    // The shown window is the single day, [day, day + 1).
    setShown({day, day.addDays(1)});
    markShown();
    setPeriod(m_i18n.formatDayLabel(day));
}

void Timeline::feedChosen(const QString& key)
{
    stopPlayback();
    // Only the bar moves here: the window length comes from the feed key and the label from
    // lastNDays; nothing is fetched.
    syncTimelineToRelativeRange(quakes::feedRangeDays(key));
}

void Timeline::loadRange(const timeline::Period& period, std::optional<double> minMag, const QString& what,
                         std::function<void(const quakes::FeatureList&)> draw, std::function<void()> retry,
                         std::function<void()> settled)
{
    m_progress.status(QStringLiteral("status_loading"));
    m_progress.beginLoad();
    // The generation identifies this load, so a newer load started meanwhile can be told apart in
    // the callback.
    const quint64 generation = quakes::beginLoadGeneration(m_data);
    // The fetch may finish after this object is gone; the guarded pointer lets the callback detect
    // that.
    QPointer<Timeline> self(this);
    quakes::fetchRangeFeatures(
        m_data, period.startIso(), period.endIso(), minMag,
        [self, generation, what, draw = std::move(draw), retry = std::move(retry),
         settled = std::move(settled)](const quakes::FetchResult& result) {
            // If the Timeline was destroyed, nothing below runs, including endLoad and `settled`.
            if (!self) return;
            Timeline& t = *self;
            if (!result.ok()) {
                qCWarning(lcTimeline).noquote() << what << "could not be loaded:" << result.error;
                // A failed load that a newer one has replaced is only logged; the failure card and
                // error status belong to the newest load.
                if (quakes::isNewestLoad(t.m_data, generation)) {
                    t.m_progress.status(QStringLiteral("status_error_period"));
                    t.m_progress.loadFailed(result.failure, result.status, retry);
                }
            } else if (quakes::replaceAllFeatures(t.m_data, generation, result.features)) {
                draw(result.features);
            }
            // Matches the beginLoad above on success and failure alike.
            t.m_progress.endLoad();
            // `settled` runs after endLoad, so a status it writes follows the load's own report.
            if (settled) settled();
        });
}

void Timeline::loadCustomRange(const timeline::Period& period, const QString& label,
                               std::optional<double> minMag, std::function<void()> settled)
{
    // Markers are told a period started before anything is fetched.
    m_markers.tell(MarkerEvent::PeriodStarted);
    showCustomPeriod();
    loadRange(
        period, minMag, QStringLiteral("range ") + label,
        [this, label](const quakes::FeatureList&) {
            // Draws m_data.allFeatures, the set replaceAllFeatures just wrote, as one layer; the
            // passed list is not used.
            const int drawn = m_layer.drawSet(m_data.allFeatures);
            quakes::logFeatureCoverage(QStringLiteral("loadCustomRange:") + label, *m_data.allFeatures, drawn,
                                       m_layer.magnitudeFilter());
            reportPeriodRecords(label, drawn);
        },
        [self = QPointer<Timeline>(this), period, label, minMag] {
            // A retry reissues the load with the same period, label and floor, but without the
            // `settled` callback.
            if (self) self->loadCustomRange(period, label, minMag);
        },
        std::move(settled));
}

void Timeline::showTrailingDays(int days)
{
    m_markers.tell(MarkerEvent::PeriodStarted);
    stopPlayback();
    showCustomPeriod();
    // Requested lengths outside the render limits are clamped to them before the period and label
    // are built.
    days = std::clamp(days, render::DAY_TRAIL_LENGTH_MIN, render::DAY_TRAIL_LENGTH_MAX);
    const QDate today = QDate::currentDate();
    const timeline::Period period = timeline::trailingDays(today, days);
    const QString label = lastNDays(days);
    loadRange(
        period, std::nullopt, QStringLiteral("the last %1 days").arg(days),
        [this, period, days, today, label](const quakes::FeatureList& features) {
            // One bucket per local calendar day; records outside the window stay only in the set.
            m_layer.resetTrail();
            // Each day bucket becomes one trail entry keyed by its day; the trail is reset first
            // so no earlier days remain.
            for (timeline::DayBucket& bucket : timeline::bucketByDay(*features, period))
                m_layer.pushTrailDay(bucket.key, quakes::makeFeatureList(std::move(bucket.records)));
            const int drawn = m_layer.drawTrail();
            quakes::logFeatureCoverage(QStringLiteral("showTrailingDays:") + QString::number(days), *features,
                                       drawn, m_layer.magnitudeFilter());
            // Playback is set to start from today only after the trail is drawn.
            m_playback.setPlayDate(today);
            // The bar is synced after drawing; this also stops playback again and marks [now −
            // days, now).
            syncTimelineToRelativeRange(days, label);
            reportPeriodRecords(label, drawn);
        },
        [self = QPointer<Timeline>(this), days] {
            if (self) self->showTrailingDays(days);
        });
}

// Moves the bar to the day at once, then fetches it. A cached day needs no load counting; a
// fetched one is counted from beginLoad to the callback's endLoad.
void Timeline::loadDayData(const QDate& day, int direction, std::function<void()> done)
{
    m_markers.tell(MarkerEvent::PeriodStarted);
    showCustomPeriod();
    const QString label = m_i18n.formatDayLabel(day);
    syncTimelineToDay(day);
    const QString key = quakes::dayCacheKey(day);
    const bool cached = quakes::hasCachedDay(m_data.dayCache, key);
    m_progress.status(cached ? QStringLiteral("status_cached") : QStringLiteral("status_loading"));
    if (!cached) m_progress.beginLoad();
    // A feed or a range loaded meanwhile owns the globe; the day is then kept only in the cache.
    const quint64 view = m_data.loadGeneration;
    QPointer<Timeline> self(this);
    quakes::fetchDayFeatures(
        m_data, day,
        [self, day, direction, key, label, cached, view, done](const quakes::FetchResult& result) {
            if (!self) return;
            Timeline& t = *self;
            // Only a fetched day began a load, so only it ends one.
            if (!cached) t.m_progress.endLoad();
            if (!result.ok()) {
                qCWarning(lcTimeline).noquote() << "day" << key << "could not be loaded:" << result.error;
                t.m_progress.status(QStringLiteral("status_error_day"));
            } else if (t.m_data.loadGeneration == view) {
                t.m_layer.pushTrailDay(key, result.features);
                t.m_layer.drawTrail();
                const quakes::MagnitudeFilter filter = t.m_layer.magnitudeFilter();
                // The reported count is the day's records inside the magnitude filter, not what
                // drawTrail returned.
                const qsizetype n = quakes::countWithinMagnitudeFilter(*result.features, filter);
                quakes::logFeatureCoverage(QStringLiteral("loadDayData:") + label, *result.features, n,
                                           filter);
                t.m_progress.status(QStringLiteral("status_day_records"), periodRecords(label, n));
            }
            // A direction of 0 is a single day with no prefetch; ±1 prefetches the days ahead in
            // that direction, also after a failed fetch.
            if (direction != 0) quakes::prefetchUpcomingDays(t.m_data, day, direction);
            // `done` lets playback take its next step; it does not run if the Timeline was
            // destroyed.
            if (done) done();
        });
}

void Timeline::loadStartData()
{
    // A start link's range takes the place of the default feed.
    if (m_startLink.range) {
        loadDeepLinkRange(*m_startLink.range, m_startLink.malformed);
        return;
    }
    m_layer.loadFeed(QLatin1String(quakes::DEFAULT_FEED_KEY));
    // Loads the default feed through the layer and marks its trailing window on the bar.
    syncTimelineToRelativeRange(quakes::feedRangeDays(QLatin1String(quakes::DEFAULT_FEED_KEY)));
}

// Shows the link's trailing days up to today, with the magnitude floor added to the label.
void Timeline::loadDeepLinkRange(const timeline::DeepLinkRange& range, bool malformed)
{
    stopPlayback();
    const timeline::Period period = timeline::trailingDays(QDate::currentDate(), range.days);
    setShown(period);
    if (m_model) markShown();
    const int days = range.days;
    const double floor = range.minMag;
    setPeriod(lastNDays(days) + timeline::deepLinkFloorSuffix(floor));
    // What was ignored of the link is said once the range has reported, so its status keeps it.
    auto settled = [this, malformed] {
        if (malformed) m_progress.status(QStringLiteral("status_link_malformed"));
    };
    // A floor of 0 or below sends no magnitude floor with the request.
    loadCustomRange(period, m_period, floor > 0 ? std::optional<double>(floor) : std::nullopt, settled);
}

bool Timeline::applyDeepLink(std::optional<QString> query, int delayMs)
{
    // Without a query the start link parsed in setStartLink is used; its range is loaded by
    // loadStartData, so only a given query loads a range here.
    const timeline::DeepLink link = query ? timeline::parseDeepLink(*query) : m_startLink;
    if (link.range && query) loadDeepLinkRange(*link.range, link.malformed);
    // A link that is malformed but asks for nothing still goes on, so its status message is shown,
    // and then returns false.
    if (!link.asksAnything() && !link.malformed) return false;

    auto apply = [this, link] {
        // A link with a range says it when its load has reported.
        if (link.malformed && !link.range) m_progress.status(QStringLiteral("status_link_malformed"));
        // A malformed-only link stops after its status message.
        if (!link.asksAnything()) return;
        if (m_shell)
            for (const QString& id : link.layerSwitches)
                m_shell->layers()->setOn(id, true); // a layer already on stays as it is
        if (link.flat && m_view.setProjection) m_view.setProjection(true);
        if (link.at && m_view.flyToArea) {
            const timeline::DeepLinkArea area = *link.at;
            auto fly = [this, area] { m_view.flyToArea(area.lat, area.lon, area.km); };
            // On the flat map the flight waits for the unrolling to finish.
            if (link.flat)
                QTimer::singleShot(DEEP_LINK_FLAT_FLIGHT_DELAY_MS, this, fly);
            else
                fly();
        }
        // The globe redraws once the layers, projection and flight are applied.
        m_world.requestRedraw();
    };
    // With a positive delay the rest runs on a timer owned by this object, so it is dropped if the
    // Timeline is destroyed first.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, apply);
    else
        apply();
    return link.asksAnything();
}

void Timeline::addMotion(FrameMotion& motion) const
{
    // Playback running keeps the frame tick going.
    motion.playing = m_playback.running();
}

void wireTimeline(ui::Shell& shell, Timeline& feature, ViewControl& view)
{
    Timeline::ViewTargets targets;
    // The targets capture `view` by reference, so it must outlive the Timeline.
    targets.setProjection = [&view](bool flat) { view.setProjectionMode(flat); };
    targets.flyToArea = [&view](double lat, double lon, double km) { view.flyToArea(lat, lon, km); };
    // Attached before connecting, so the bar model is set when the first signal arrives.
    feature.attach(shell, std::move(targets));

    ui::TimelineModel& model = *shell.timeline();
    timeline::Playback& playback = feature.playback();
    QObject::connect(&model, &ui::TimelineModel::weekChosen, &feature, &Timeline::selectSingleWeek);
    QObject::connect(&model, &ui::TimelineModel::monthChosen, &feature, &Timeline::selectWholeMonth);
    QObject::connect(&model, &ui::TimelineModel::wholeYearChosen, &feature, &Timeline::selectWholeYear);
    // The year list's value is a year string; showYear rebuilds the bar without fetching.
    QObject::connect(shell.yearChoice(), &ui::ChoiceList::chosen, &feature,
                     [&feature](const QString& year) { feature.showYear(year.toInt()); });
    QObject::connect(shell.feedChoice(), &ui::ChoiceList::chosen, &feature, &Timeline::feedChosen);
    QObject::connect(shell.time(), &ui::TimeSettings::trailingWindowRequested, &feature,
                     &Timeline::showTrailingDays);

    // Play, pause and speed go straight to the player; the day loads happen through its loader.
    QObject::connect(&model, &ui::TimelineModel::playRequested, &playback, &timeline::Playback::play);
    QObject::connect(&model, &ui::TimelineModel::pauseRequested, &playback, &timeline::Playback::stop);
    QObject::connect(&model, &ui::TimelineModel::speedRequested, &playback, &timeline::Playback::setSpeed);
    QObject::connect(&model, &ui::TimelineModel::latestRequested, &feature,
                     [&feature, &shell] { feature.showTrailingDays(shell.time()->dayTrailLength()); });
    // The play key always plays forward, direction 1.
    QObject::connect(&view, &ViewControl::playKeyPressed, &playback, [&playback] { playback.play(1); });
    // Every player state change is mirrored into the bar's play state and the settings' running
    // flag.
    QObject::connect(&playback, &timeline::Playback::stateChanged, &model, [&model, &playback, &shell] {
        model.setPlayState(playback.direction(), playback.speed());
        shell.time()->setPlaybackRunning(playback.running());
    });
}

} // namespace app

#pragma once
// Time navigation: the timeline bar (live feeds, years, months and week boxes), day-by-day
// playback, the trailing-days view of the day-range setting, and links that open an exact view
// (at start, from a second start, later from the guides and the headset). Range loads replace
// the active set and report through Progress; playback shows days from the day cache as a trail.

#include "quakes/QuakeData.h"
#include "timeline/DeepLink.h"
#include "timeline/Periods.h"
#include "timeline/Playback.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ui {
class I18n;
class Shell;
class TimelineModel;
} // namespace ui

namespace app {

struct World;
struct FrameMotion;
class MarkerOwner;
class Progress;
class QuakeLayer;
class ViewControl;

inline constexpr int DEEP_LINK_START_DELAY_MS = 1500;
inline constexpr int DEEP_LINK_FLAT_FLIGHT_DELAY_MS = 1600;

class Timeline : public QObject
{
    Q_OBJECT
  public:
    // What a link acts on beyond the timeline: the projection and the camera.
    struct ViewTargets
    {
        std::function<void(bool flat)> setProjection;
        std::function<void(double lat, double lon, double km)> flyToArea;
    };

    Timeline(World& world, quakes::QuakeData& data, QuakeLayer& layer, MarkerOwner& markers,
             const ui::I18n& i18n, Progress& progress, QObject* parent = nullptr);

    // The query of the start link ("" without one), read once for its range and for the rest.
    void setStartLink(const QString& query) { m_startLink = timeline::parseDeepLink(query); }
    // Set by the wire function: the bar, the statistics' period line, the settings and the layers.
    void attach(ui::Shell& shell, ViewTargets targets);

    // The start-up data phase: the start link's range, else the weekly feed and the last 7 days.
    void loadStartData();

    // The bar and its selections.
    void buildTimeline(int year);
    // The year list moved the bar to `year`: the period shown keeps its label and its marks where
    // it falls in that year; nothing is fetched.
    void showYear(int year);
    void selectSingleWeek(int month0, int week);
    void selectWholeMonth(int month0);
    void selectWholeYear();
    void syncTimelineToRelativeRange(int days, const QString& label = {});
    void syncTimelineToDay(const QDate& day);
    // A live feed was chosen: the bar shows its trailing window.
    void feedChosen(const QString& key);

    // Loads [period) into the active set and draws it as one layer; `settled` runs afterwards.
    void loadCustomRange(const timeline::Period& period, const QString& label,
                         std::optional<double> minMag = {}, std::function<void()> settled = {});
    // The last `days` calendar days up to today, drawn as a day trail.
    void showTrailingDays(int days);
    // Shows one day from the day cache (fetching it when needed); `done` runs once it settled.
    void loadDayData(const QDate& day, int direction, std::function<void()> done = {});

    void stopPlayback() { m_playback.stop(); }
    timeline::Playback& playback() { return m_playback; }

    // Applies a link query (the start link when `query` is empty): the range now when a query was
    // given, then after `delayMs` the layers, the flat map and the flight. True when it asked for
    // anything.
    bool applyDeepLink(std::optional<QString> query, int delayMs = DEEP_LINK_START_DELAY_MS);
    // `malformed`: the link had values that were ignored, which the status line says afterwards.
    void loadDeepLinkRange(const timeline::DeepLinkRange& range, bool malformed = false);

    // What keeps the frame tick drawing: playback.
    void addMotion(FrameMotion& motion) const;

  private:
    void setPeriod(const QString& label);
    // What the globe shows from now on, [from, to): marked on the bar, and, unless it is the live
    // window just chosen, named a custom period in the time-range list.
    void setShown(const QDateTime& from, const QDateTime& to);
    void setShown(const timeline::Period& period);
    void showCustomPeriod();
    // The status line after a range load: its count, or that the period has no earthquakes.
    void reportPeriodRecords(const QString& label, int drawn);
    void markShown();
    void setYear(int year);
    QString lastNDays(int days) const;
    int beginSelection();
    // The one range load: the status line and the load count follow it, a failure is logged as
    // `what` (and shown unless a newer load took over), and `draw` runs once the active set was
    // replaced; a failure offers `retry` on the failure card; `settled` runs at the end either way.
    void loadRange(const timeline::Period& period, std::optional<double> minMag, const QString& what,
                   std::function<void(const quakes::FeatureList&)> draw, std::function<void()> retry,
                   std::function<void()> settled = {});
    void settleSelection(int selection);

    World& m_world;
    quakes::QuakeData& m_data;
    QuakeLayer& m_layer;
    MarkerOwner& m_markers;
    const ui::I18n& m_i18n;
    Progress& m_progress;
    timeline::Playback m_playback;
    ui::Shell* m_shell = nullptr;
    ui::TimelineModel* m_model = nullptr;
    ViewTargets m_view;
    timeline::DeepLink m_startLink;
    QString m_period; // the selected-period line
    QDateTime m_shownFrom, m_shownTo;
    int m_selection = 0; // raised by every selection of the bar
};

// The bar, the player, the year list, the feed list's trailing window, the day-range release and
// Space for playback; links act on `view`.
void wireTimeline(ui::Shell& shell, Timeline& feature, ViewControl& view);

} // namespace app

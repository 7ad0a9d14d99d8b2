#pragma once
// Aftershock replay: for a large quake that is not too recent, the info box offers to replay its
// sequence. Every event within the zone during the 30 days after the mainshock is fetched once,
// drawn once as ordinary markers and revealed in time order over 15 seconds by changing each
// marker's opacity on the frame tick. The camera flies in over the zone and the camera tool is lent
// to the view, so a drag swings round the zone. A bar at the top reports progress and offers
// Replay and Back to live, which restores the live markers, the status line, the drag tool and
// the view as it was before the first replay.

#include "aftershocks/AftershockCursor.h"
#include "interact/DragMode.h"
#include "ui/AftershockBarModel.h"

#include <QQuaternion>
#include <QVariantMap>
#include <QVector3D>

#include <functional>
#include <optional>

namespace ui {
class I18n;
class Shell;
class StatusLine;
} // namespace ui

namespace app {

struct World;
struct FrameMotion;
class MarkerOwner;
class Progress;
class QuakeLayer;
class SceneInput;
class Selection;
class ViewControl;

class AftershockReplay
{
  public:
    AftershockReplay(World& world, quakes::QuakeData& data, QuakeLayer& layer, MarkerOwner& markers,
                     ViewControl& view, const ui::I18n& i18n, Progress& progress,
                     const ui::StatusLine& status);

    // Whether the info box offers a replay of this quake now.
    bool eligible(const quakes::QuakeRecord& quake) const;
    // The info box's button: fetch the sequence and play it.
    void start(const quakes::QuakeRecord& mainshock);
    // The bar's Replay: from the mainshock again.
    void replay();
    // The bar's Back to live: the loaded quakes, the status line and the view come back.
    void exit();

    // A replay is on screen.
    bool mode() const { return m_running.has_value(); }
    bool playing() const { return m_running && m_running->playing; }
    // Draws the sequence again (the depth scale or the filter changed, or a feed loaded underneath).
    void rebuildLayer();
    // Shows the sequence up to cursorMs; returns how many events are shown.
    int applyCursor(qint64 cursorMs);

    // Per tick, before the quake layer's facing pass: the replay's clock.
    void update(qint64 nowMs);
    void addMotion(FrameMotion& motion) const;

    ui::AftershockBarModel& bar() { return m_bar; }
    // The bar's text again in the current language.
    void refreshText();

    // How the camera tool is switched (the toolbox follows).
    void setDragModeSwitch(std::function<void(interact::DragMode)> setMode)
    {
        m_setDragMode = std::move(setMode);
    }
    void setPivotClickKeepsDistance(std::function<void(bool)> keep) { m_keepDistance = std::move(keep); }

  private:
    struct Running
    {
        quakes::QuakeRecord mainshock;
        quakes::FeatureList features;
        aftershocks::AftershockWindow window;
        aftershocks::BuiltOpacities built;
        qint64 startedAt = 0;
        bool playing = false;
        bool done = false;
    };
    struct SavedView
    {
        QVector3D position;
        QVector3D target;
        QQuaternion globe;
    };

    void showBar(const QString& key, const QVariantMap& vars = {});
    // Ends the replay where the camera is; whoever ends it draws what comes next.
    void end();
    void play();
    void lendCameraTool();
    void returnCameraTool();
    void flyToZone(const quakes::QuakeRecord& mainshock, int radiusKm);
    void flyBack(const SavedView& saved);
    void onLoaded(const quakes::QuakeRecord& mainshock, const aftershocks::AftershockWindow& window,
                  const quakes::FetchResult& result);

    World& m_world;
    quakes::QuakeData& m_data;
    QuakeLayer& m_layer;
    MarkerOwner& m_markers;
    ViewControl& m_view;
    const ui::I18n& m_i18n;
    Progress& m_progress;
    const ui::StatusLine& m_status;
    ui::AftershockBarModel m_bar;
    QString m_barKey;
    QVariantMap m_barVars;

    std::optional<Running> m_running;
    std::optional<SavedView> m_savedView;
    std::optional<std::pair<QString, QVariantMap>> m_savedStatus;
    std::optional<interact::DragMode> m_prevDragMode;
    quint64 m_request = 0; // raised by every start and exit: an older answer is dropped
    std::function<void(interact::DragMode)> m_setDragMode;
    std::function<void(bool)> m_keepDistance;
};

// The info box's button, the bar, the camera tool and the language.
void wireAftershocks(ui::Shell& shell, AftershockReplay& replay, Selection& selection, SceneInput& input);

} // namespace app

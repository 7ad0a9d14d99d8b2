#pragma once
// The application object: owns the shared world and its sixteen features (startup/, earth/,
// quakelayer/, geolayers/, view/, selection/, aftershocks/, places/, timeline/, lists/, updater/,
// tour/, guides/, legal/, support/ with the usage counter, headset/) and fixes two orders: the
// start-up order (window, scene, wiring, data) and the order of the frame tick. Feature logic
// lives in the features; the headset reaches the application through HeadsetMode.

#include "app/CommandLine.h"
#include "app/LayerSwitches.h"
#include "app/MarkerOwner.h"
#include "app/TickDriver.h"
#include "app/World.h"
#include "app/aftershocks/AftershockReplay.h"
#include "app/earth/Earth.h"
#include "app/geolayers/GeoLayers.h"
#include "app/guides/Guides.h"
#include "app/headset/HeadsetMode.h"
#include "app/legal/LegalNotice.h"
#include "app/lists/Lists.h"
#include "app/places/Places.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/selection/Selection.h"
#include "app/startup/Startup.h"
#include "app/support/Support.h"
#include "app/support/UsageCounter.h"
#include "app/timeline/Timeline.h"
#include "app/tour/Tour.h"
#include "app/updater/Updater.h"
#include "app/view/ViewControl.h"
#include "quakes/QuakeData.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QObject>
#include <memory>

class QQuickWindow;

namespace app {

class MainWindow;
class SceneInput;
class SceneView;

class App : public QObject
{
    Q_OBJECT
  public:
    explicit App(CommandLine options, QObject* parent = nullptr);
    ~App() override;

    // Opens the window and starts the boot sequence. False when the window cannot be made.
    bool start();
    // The frame tick: advances everything that moves, then draws if the redraw rule says so;
    // says whether anything still moves.
    TickPace animate();
    // A link handed over by a later start ("?days=30", "?days=30#license", "#license" or empty),
    // applied at once.
    void openLink(const QString& text);

    QQuickWindow* window() const { return m_world.window; }
    World& world() { return m_world; }
    Startup& startup() { return *m_startup; }
    Earth& earth() { return m_earth; }
    QuakeLayer& quakeLayer() { return m_quakeLayer; }
    Timeline& timeline() { return m_timeline; }
    // Whether the start link asked for anything (then the tour does not start by itself).
    bool startLinkApplied() const { return m_startLinkApplied; }
    GeoLayers& geoLayers() { return m_geoLayers; }
    ViewControl& view() { return m_view; }
    SceneInput& sceneInput() { return *m_sceneInput; }
    Selection& selection() { return m_selection; }
    Lists& lists() { return m_lists; }
    AftershockReplay& aftershocks() { return m_aftershocks; }
    Places& places() { return m_places; }
    Tour& tour() { return m_tour; }
    Guides& guides() { return m_guides; }
    LegalNotice& legalNotice() { return m_legal; }
    UsageCounter& usageCounter() { return m_usage; }
    HeadsetMode& headset() { return m_headset; }
    quakes::QuakeData& quakeData() { return m_quakes; }
    const ui::I18n& i18n() const { return m_i18n; }
    const ui::StatusLine& status() const { return m_status; }
    ui::Shell& shell() { return *m_shell; }
    SceneView& sceneView() { return *m_sceneView; }

  signals:
    // The window and its graphics failed; the process should end with this message.
    void fatalError(const QString& message);

  private:
    bool openWindow();
    void initScene();
    void wireUi();

    CommandLine m_options;
    World m_world;
    ui::I18n m_i18n;
    ui::StatusLine m_status{&m_i18n};
    std::unique_ptr<Startup> m_startup;
    quakes::QuakeData m_quakes;
    MarkerOwner m_markers;
    Earth m_earth{m_world};
    QuakeLayer m_quakeLayer;
    Timeline m_timeline;
    GeoLayers m_geoLayers;
    ViewControl m_view{m_world};
    Selection m_selection{m_world, m_quakeLayer, m_view, m_i18n};
    Lists m_lists{m_quakeLayer, m_markers, m_geoLayers, m_quakes, m_status};
    AftershockReplay m_aftershocks;
    Places m_places{m_world, m_view, m_selection, m_quakeLayer, m_i18n};
    LayerSwitches m_switches{m_world};
    Tour m_tour{m_world, m_i18n};
    Guides m_guides{m_world, m_timeline, m_i18n};
    LegalNotice m_legal;
    UsageCounter m_usage{m_world};
    Support m_support{m_i18n, m_usage};
    HeadsetMode m_headset{m_world, m_earth, m_view, m_selection, m_quakeLayer, m_i18n};
    geo::MorphHooks m_morphHooks;
    std::unique_ptr<SceneInput> m_sceneInput;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<ui::Shell> m_shell;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SceneView> m_sceneView;
    std::unique_ptr<TickDriver> m_tick;
    bool m_startLinkApplied = false;
};

} // namespace app

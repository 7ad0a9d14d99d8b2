/*
 * Builds and runs the application. The constructor ties the features to the shared World, and
 * start() makes the window, the scene and the wiring before showing the window and applying the
 * start link. animate() is the per-frame tick: it advances each moving feature in a fixed order
 * and decides whether to draw, draw only in the headset, or let the tick go still. The destructor
 * stops the tick and the headset before the scene view and the window go.
 */
#include "app/App.h"

#include "app/MainWindow.h"
#include "app/ReducedMotion.h"
#include "app/SceneView.h"
#include "app/view/SceneInput.h"
#include "host/HostConfig.h"
#include "timeline/DeepLink.h"

#include <QQuickWindow>
#include <cstdio>

namespace app {

namespace {

// Start-up cannot go on: the reason on stderr, and false for start().
bool failed(const QString& message)
{
    // The flush makes the message appear even if the process ends right after start() fails.
    std::fprintf(stderr, "vellora: %s\n", qPrintable(message));
    std::fflush(stderr);
    return false;
}

} // namespace

// Members start in their declaration order in App.h, so the Startup exists before every feature
// that takes *m_startup. Reduced motion is on when either the command line or the system asks for
// it.
App::App(CommandLine options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_world(m_options.reducedMotion || systemPrefersReducedMotion()),
      // The console exists before anything else is loaded, so every later step can report to it.
      m_startup(std::make_unique<Startup>(m_world, m_status)),
      m_quakes(net::Endpoints::fromEnvironmentAndArgs(m_options.serviceArgs)),
      m_quakeLayer(m_world, m_quakes, m_markers, m_i18n, *m_startup),
      m_timeline(m_world, m_quakes, m_quakeLayer, m_markers, m_i18n, *m_startup),
      m_geoLayers(m_world, m_earth, m_quakes, m_i18n, *m_startup),
      m_aftershocks(m_world, m_quakes, m_quakeLayer, m_markers, m_view, m_i18n, *m_startup, m_status)
{
    // The start link is only stored here; start() applies it after the window is shown.
    m_timeline.setStartLink(m_options.link);
    m_sceneInput = std::make_unique<SceneInput>(m_view);
    m_startup->requestScreenshot(m_options.screenshotPath, m_options.screenshotDelayMs);
    // Startup's fatal error is passed on as App's own signal.
    connect(m_startup.get(), &Startup::fatalError, this, &App::fatalError);
    m_startup->mark(QStringLiteral("features made"));
}

App::~App()
{
    // Nothing wakes the tick while the rest goes; the scene view goes before the window and its GL context.
    m_world.wakeTick = nullptr;
    m_tick.reset();
    m_headset.shutdown();
    m_sceneView.reset();
    m_window.reset();
}

bool App::start()
{
    // The Earth image decodes beside the interface's creation.
    m_earth.startImageDecode();
    // If the updater cannot be made, start() fails with its message before any window exists.
    auto updater = Updater::forThisProgram(m_quakes.endpoints.update, m_i18n);
    if (!updater) return failed(updater.error());
    m_updater = std::move(updater).value();
    m_startup->mark(QStringLiteral("updater"));

    m_startup->beginInterfacePhase();
    // The window must exist before initScene, which reads m_world.window.
    if (!openWindow()) return false;
    initScene();
    wireUi();
    if (m_options.flat) m_view.setProjectionMode(true);
    for (const QString& switchId : m_options.switchesOn)
        m_shell->layers()->setOn(switchId, true);

    m_startup->phase(QStringLiteral("data"));
    m_world.window->show();
    // Both requests run: openLicenseIf stands first in the ||, so it is called even when the start
    // link already applied. The tour starts by itself only when neither asked for anything.
    m_startLinkApplied = m_timeline.applyDeepLink(std::nullopt);
    m_startLinkApplied = m_legal.openLicenseIf(m_options.license) || m_startLinkApplied;
    if (!m_startLinkApplied) m_tour.maybeAutoStart();
    m_usage.start();
    m_updater->checkAtStart();
    m_startup->mark(QStringLiteral("window shown, start link, tour"));
    return true;
}

bool App::openWindow()
{
    // The shell applies the stored (or the system's) language as it is made.
    m_shell = std::make_unique<ui::Shell>(m_i18n, m_status, m_world.reducedMotion,
                                          ui::SettingsStore::openDefault());
    // A command-line language replaces the stored one once the shell exists.
    if (!m_options.lang.isEmpty()) m_shell->applyLanguage(m_options.lang);
    m_shell->attachFeatureModels({m_startup->console(), &m_tour.model(), &m_quakeLayer.labels(),
                                  &m_quakeLayer.tooltip(), &m_selection.infoBox(), &m_view.compass(),
                                  &m_view.layout(), &m_aftershocks.bar(), &m_places.search(),
                                  &m_places.labels(), &m_headset.model()});
    m_startup->mark(QStringLiteral("settings and language"));
    auto window = MainWindow::open(*m_shell, *m_sceneInput, m_i18n.t(QStringLiteral("title")),
                                   m_options.windowSize.value_or(host::INITIAL_WINDOW_SIZE));
    m_startup->mark(QStringLiteral("interface created"));
    // The interface mark is recorded even when opening failed.
    if (!window) return failed(window.error());
    m_window = std::move(window).value();
    m_world.window = m_window->window();
    return true;
}

void App::initScene()
{
    QQuickWindow* window = m_world.window;
    m_world.scene = app::initScene(window->size());
    m_startup->mark(QStringLiteral("sky and core"));
    m_earth.build(*m_startup);
    m_startup->mark(QStringLiteral("earth"));
    m_geoLayers.build();
    m_startup->mark(QStringLiteral("geo layers"));
    m_quakeLayer.init();
    m_view.init();

    // The hooks let updateFlatMorph reach the quake layer, the view's zoom rails and the core
    // visuals during a projection change.
    m_morphHooks.updateMarkers = [this](double m) { m_quakeLayer.applyMorph(m); };
    m_morphHooks.applyZoomRails = m_view.railsHook();
    m_morphHooks.updateCoreVisuals = [this](double) { m_earth.updateCoreVisuals(); };

    m_sceneView = std::make_unique<SceneView>(window, &m_world.scene.scene, &m_world.scene.camera);
    m_startup->watchWindow(*window, *m_sceneView);

    m_headset.attach(*m_shell, *m_sceneView);

    // The tick calls animate and follows the pace it returns; wakeTick lets any feature restart a
    // tick that went still.
    m_tick = std::make_unique<TickDriver>(window, [this] { return animate(); });
    m_world.wakeTick = [this] { m_tick->wake(); };
    m_tick->start();

    m_startup->stepDone(QStringLiteral("renderer + scene"));
    m_startup->mark(QStringLiteral("quake layer, view, headset, tick"));
}

void App::wireUi()
{
    ui::Shell& shell = *m_shell;
    // The rebuild callbacks are set before the wiring, so any signal wired below already finds
    // them.
    m_earth.setRebuildQuakes([this] { m_quakeLayer.rebuild(); });
    m_earth.setRebuildSlabs([this] { m_geoLayers.rebuildSlabs(); });
    wireGeoLayers(shell, m_geoLayers, m_switches, m_quakeLayer);
    wireQuakeLayer(shell, m_quakeLayer, m_switches, *m_sceneInput);
    wireTimeline(shell, m_timeline, m_view);
    wireView(shell, m_view);
    wireSelection(shell, m_selection, m_quakeLayer, *m_sceneInput);
    wireLists(shell, m_lists, m_geoLayers, m_selection);
    wireAftershocks(shell, m_aftershocks, m_selection, *m_sceneInput);
    wirePlaces(shell, m_places, m_view);
    wireEarth(shell, m_earth, m_switches);
    wireUpdater(shell, *m_updater);
    wireTour(shell, m_tour, m_view);
    wireGuides(shell, m_guides);
    wireLegalNotice(shell, m_legal);
    wireUsageCounter(shell, m_usage);
    wireSupport(shell, m_support);
    m_switches.connect(shell, this);
    wireStartup(shell, *m_startup, m_i18n);
    m_startup->stepDone(QStringLiteral("ui wiring"));
    m_startup->mark(QStringLiteral("wiring"));
}

void App::openLink(const QString& text)
{
    // An unreadable link becomes an empty argument, so neither the query nor the license does
    // anything.
    const timeline::LinkArgument link = timeline::readLinkArgument(text).value_or(timeline::LinkArgument{});
    if (!link.query.isEmpty()) m_timeline.applyDeepLink(link.query, 0);
    m_legal.openLicenseIf(link.license);
}

TickPace App::animate()
{
    // The console advances even while a guide pauses the rest of the frame.
    m_startup->console()->advance();

    FrameState& frame = m_world.frame;
    if (frame.guidePaused) {
        frame.lastFrameTime = 0;
        return TickPace::Still;
    }
    const qint64 now = m_world.nowMs();
    const double delta = advanceFrameClock(frame, now);

    m_view.spin();
    m_headset.update(delta);
    if (auto look = geo::updateFlatMorph(m_world.morph, m_world.morphRegistry, delta, m_world.reducedMotion,
                                         m_morphHooks, m_earth.globe().globeOpacity))
        m_earth.applyMorph(*look);
    m_view.updateFlight(delta);

    // The XR flags are read after the headset update, so the rest of the tick sees this frame's
    // state.
    m_world.inXr = m_headset.active();
    m_world.xrPaused = m_headset.paused();
    m_earth.updateSky();
    m_view.updateDrag();
    // The replay sets its markers' opacities before the facing pass writes them out.
    m_aftershocks.update(now);
    m_quakeLayer.update(now);
    m_places.updatePlaceLabels();
    m_geoLayers.updateVolcanoScale(m_quakeLayer.visualScale());

    // A screenshot is taken only when no morph or flight is running; returning Moving keeps the
    // tick going.
    if (m_startup->takeScreenshotIfDue(!m_world.morph.moving() && !m_view.flightRunning(), *m_sceneView))
        return TickPace::Moving;

    if (!m_world.inXr) {
        m_view.updateOrbit();
        // After the camera's last move of the tick, so the box and the dial never lag a frame behind.
        m_selection.updateCalloutLine();
        m_view.updateNorthIndicator();
    }
    m_earth.updateCoastlines();
    m_geoLayers.refreshStaticLayerOpacities();
    if (m_startup->dataPhaseDue()) {
        m_geoLayers.loadVolcanoes();
        m_timeline.loadStartData();
    }
    // A headset start asked for on the command line waits until start-up is no longer busy.
    if (m_options.headset) m_headset.startOnceSettled(!m_startup->busy());

    FrameMotion motion{m_world.morph.moving(), m_view.flightRunning()};
    m_quakeLayer.addMotion(motion);
    m_timeline.addMotion(motion);
    m_aftershocks.addMotion(motion);
    if (m_world.inXr) {
        // The headset draws every frame; the window keeps its last image of the main view.
        m_headset.render();
        return TickPace::Drawn;
    }
    const FrameSignature signature = frameSignature(m_world.scene.camera, m_world.scene.globe->quaternion,
                                                    m_sceneView->surfacePixelSize());
    // The view turning, zooming or resizing, a flight or the map unrolling: drawn reduced on a
    // software renderer until it settles.
    m_sceneView->setMoving(motion.morphMoving || motion.flightRunning || signature != frame.frameSig);
    if (frameNeeded(frame, now, motion, signature)) {
        m_sceneView->requestDraw();
        return TickPace::Drawn;
    }
    // The tick stays awake while anything moves, until wakeUntil passes, or while start-up is
    // busy; otherwise Still lets it sleep.
    return motion.any() || now < frame.wakeUntil || m_startup->busy() ? TickPace::Moving : TickPace::Still;
}

} // namespace app

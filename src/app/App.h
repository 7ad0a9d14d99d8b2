#pragma once
// The application object: owns every subsystem's state, runs the start-up sequence and the
// frame tick, and is the facade through which the headset module reaches the application.

#include "app/BootConsole.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/SceneSetup.h"
#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"
#include "geo/MorphDriver.h"
#include "interact/DragMode.h"
#include "interact/GlobeFlight.h"
#include "interact/GlobeOrientation.h"
#include "interact/OrbitControls.h"
#include "interact/RotateDrag.h"
#include "layers/Globe.h"
#include "layers/LayerHooks.h"
#include "quakes/QuakeData.h"
#include "render/Picking.h"
#include "render/QuakeLabels.h"
#include "render/QuakeStyle.h"
#include "render/QuakeVisuals.h"
#include "render/Tooltip.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QQmlApplicationEngine;
class QQuickWindow;

namespace app {

class SceneInput;
class SceneView;

// What a running headset session plugs into the frame tick; the slot stays empty without one.
struct XrHooks
{
    std::function<void(const void* frame)> setFrame;
    std::function<void(double deltaS)> update;
    std::function<bool()> active;
    std::function<bool()> paused;
    std::function<gfx::PerspectiveCamera*()> camera;
};

class App : public QObject
{
    Q_OBJECT
public:
    // How the view is turned and zoomed.
    struct Camera
    {
        interact::OrbitControls controls;
        interact::DragState dragState;
        interact::RotateDragState rotateDrag;
        interact::GlobeFlight globeFlight;
        double userRotationSpeed = 0; // the rotation-speed setting; the globe spins only on the globe
    };

    explicit App(CommandLine options, QObject* parent = nullptr);
    ~App() override;

    // Opens the window and starts the boot sequence. False when the window cannot be made.
    bool start();

    qint64 nowMs() const { return m_clock.elapsed() + 1; } // never 0: 0 means "no tick yet"

    // Start-up console wrappers: each does nothing once the console is gone.
    void bootPhase(const QString& name);
    void bootStep(const QString& label);
    void bootOk(const QString& label, const QString& detail = {});
    void bootFail(const QString& label);

    void setDepthScaleMode(geo::DepthScaleMode mode);
    void updateCoreVisuals();
    // Redraws the quakes on screen from the data already loaded (no fetch).
    void rebuildCurrentQuakes();

    // Unrolls the globe into the flat map (true) or rolls it back.
    void setProjectionMode(bool flat);
    // Ten zoom levels: −1 closer, +1 farther.
    void stepZoom(int delta);
    // Turns the globe so north points up on screen.
    void levelNorth();
    // What the primary button does: turn the globe, pan, or orbit the camera.
    void setDragMode(interact::DragMode mode);

    // Loads one of the live feeds into the active event set.
    void loadFeed(const QString& key);

    // The frame tick: advances everything that moves, then draws if the redraw rule says so.
    void animate();

    bool reducedMotion() const { return m_reducedMotion; }
    QQuickWindow* window() const { return m_window; }
    BootConsole* bootConsole() const { return m_console.get(); }
    const geo::DepthScale& depthScale() const { return m_depthScale; }
    const geo::MorphState& morphState() const { return m_morph; }
    geo::MorphRegistry& morphRegistry() { return m_morphRegistry; }
    Camera& cameraState() { return m_camera; }
    interact::GlobeNodes globeNodes() const { return {m_scene.globe.get(), m_scene.quakeGroup.get()}; }
    double viewHeight() const;
    SceneObjects& sceneObjects() { return m_scene; }
    FrameState& frameState() { return m_frame; }
    std::optional<XrHooks>& xr() { return m_xr; }
    layers::Globe& globe() { return m_globe; }
    render::QuakeVisuals& quakeVisuals() { return m_quakeVisuals; }
    render::HoverState& hover() { return m_hover; }
    render::TooltipModel& tooltip() { return m_tooltip; }
    // What a quake batch built now reads from the application.
    render::QuakeBuildContext quakeBuildContext();
    quakes::QuakeData& quakeData() { return m_quakes; }
    ui::StatusLine& statusLine() { return m_status; }
    const ui::I18n& i18n() const { return m_i18n; }
    ui::Shell& shell() { return *m_shell; }

signals:
    // The window and its graphics failed; the process should end with this message.
    void fatalError(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initScene();
    // Connects the interface's settings to the scene and applies their current values.
    void wireUI();
    void onLayerSwitched(const QString& switchId, bool on);
    void onLayerOpacity(const QString& layerKey, double factor);
    void onGraphicsReady(bool ok, const QString& description);
    void onFrameSwapped();
    void startDataPhase();
    void takeScreenshotWhenSettled();
    void saveScreenshot();
    FrameSignature currentSignature() const;
    bool handleKey(QKeyEvent* event);
    void updateQuakeLayer(qint64 now, bool inXr);
    void onResized();

    CommandLine m_options;
    QElapsedTimer m_clock;
    bool m_reducedMotion = false;
    std::unique_ptr<BootConsole> m_console;
    ui::I18n m_i18n;
    ui::StatusLine m_status{&m_i18n};
    quakes::QuakeData m_quakes;
    quakes::LoadHooks m_loadHooks;
    std::unique_ptr<ui::Shell> m_shell;
    quakes::MagnitudeFilter m_magnitudeFilter = quakes::DEFAULT_MAGNITUDE_FILTER;
    double m_quakesOpacity = 1;
    double m_depthLinesOpacity = 1;
    double m_pulsesOpacity = 1;
    bool m_modalOpen = false;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    SceneObjects m_scene;
    std::unique_ptr<SceneView> m_view;
    geo::DepthScale m_depthScale;
    geo::MorphState m_morph;
    geo::MorphRegistry m_morphRegistry;
    geo::MorphHooks m_morphHooks;
    layers::LayerHooks m_layerHooks;
    layers::Globe m_globe;
    render::QuakeVisuals m_quakeVisuals;
    render::QuakeSize m_quakeSize;
    render::HoverState m_hover;
    render::QuakeLabelModel m_labelModel;
    render::TooltipModel m_tooltip;
    double m_backDarken = 0.10;       // far-side minimum brightness setting
    bool m_inXr = false;
    Camera m_camera;
    std::unique_ptr<SceneInput> m_sceneInput;
    FrameState m_frame;
    QTimer m_tick;
    std::optional<XrHooks> m_xr;
    QString m_rendererStep;
    int m_presentedFrames = 0;
    int m_ticksUntilData = -1;    // counts display refreshes after the first presented frame
    bool m_screenshotPending = false;
};

} // namespace app

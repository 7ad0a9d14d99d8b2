#include "app/App.h"

#include "app/ReducedMotion.h"
#include "app/SceneInput.h"
#include "app/SceneView.h"
#include "host/HostConfig.h"
#include "interact/Keyboard.h"
#include "interact/Projection.h"
#include "interact/ZoomRails.h"
#include "quakes/LiveFeed.h"
#include "render/Facing.h"
#include "render/Pulses.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImageWriter>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

QString rendererStepLabel()
{
    return QStringLiteral("qt quick %1 · opengl 3.3 core").arg(QString::fromLatin1(qVersion()));
}

constexpr int SCREENSHOT_SETTLE_MS = 400;

void writeError(const QString& message)
{
    std::fprintf(stderr, "vellora: %s\n", qPrintable(message));
    std::fflush(stderr);
}

} // namespace

App::App(CommandLine options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_quakes(net::Endpoints::fromEnvironmentAndArgs(m_options.serviceArgs))
{
    m_clock.start();
    m_reducedMotion = m_options.reducedMotion || systemPrefersReducedMotion();
    // The console exists before anything else is loaded, so every later step can report to it.
    m_console = std::make_unique<BootConsole>([this] { return nowMs(); }, m_reducedMotion);

    m_loadHooks.bootStep = [this](const QString& label) { bootStep(label); };
    m_loadHooks.bootOk = [this](const QString& label, const QString& detail) { bootOk(label, detail); };
    m_loadHooks.bootFail = [this](const QString& label) { bootFail(label); };
    m_loadHooks.beginLoad = [this] { m_status.beginLoad(); };
    m_loadHooks.endLoad = [this] {
        m_status.endLoad();
        m_frame.needFrame = true;
    };
    m_loadHooks.setStatus = [this](const QString& key, const QVariantMap& vars) { m_status.setStatus(key, vars); };

    m_layerHooks.bootOk = m_loadHooks.bootOk;
    m_layerHooks.bootFail = m_loadHooks.bootFail;
    m_layerHooks.beginLoad = m_loadHooks.beginLoad;
    m_layerHooks.endLoad = m_loadHooks.endLoad;
    m_layerHooks.setStatus = m_loadHooks.setStatus;
    m_layerHooks.warn = [](const QString& message) { qWarning().noquote() << message; };
    m_layerHooks.requestRedraw = [this] { m_frame.needFrame = true; };

    m_loadHooks.magnitudeFilter = [this] { return m_magnitudeFilter; };
    m_loadHooks.buildQuakes = [this](const quakes::FeatureList& features) {
        const quakes::FeatureList drawn = render::buildQuakes(m_quakeVisuals, quakeBuildContext(), features);
        m_frame.needFrame = true;
        return drawn ? int(drawn->size()) : 0;
    };
    m_quakeVisuals.labelModel = &m_labelModel;
    m_quakeVisuals.hooks.dismissPinnedQuake = [this] {
        if (render::dismissPinnedQuake(m_hover, m_quakeVisuals.pulses)) m_tooltip.setShown(false);
    };

    m_sceneInput = std::make_unique<SceneInput>(*this);
}

App::~App()
{
    // The window (and with it the GL context) goes with the engine; the scene view first.
    m_view.reset();
    m_engine.reset();
}

void App::bootPhase(const QString& name)
{
    if (m_console) m_console->phase(name);
}

void App::bootStep(const QString& label)
{
    if (m_console) m_console->step(label);
}

void App::bootOk(const QString& label, const QString& detail)
{
    if (m_console) m_console->ok(label, detail);
}

void App::bootFail(const QString& label)
{
    if (m_console) m_console->fail(label);
}

bool App::start()
{
    bootPhase(QStringLiteral("ui"));
    m_rendererStep = rendererStepLabel();
    bootStep(m_rendererStep);
    // The orbit controller and the TopoJSON reader are part of the program: nothing to load.
    for (const char* label : {"orbit controls", "topojson client"}) {
        bootStep(QString::fromLatin1(label));
        bootOk(QString::fromLatin1(label));
    }
    bootStep(QStringLiteral("renderer + scene"));
    bootStep(QStringLiteral("coastlines"));
    bootStep(QStringLiteral("plate boundaries"));
    bootStep(QStringLiteral("ui wiring"));

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The shell applies the stored (or the system's) language as it is made.
    m_shell = std::make_unique<ui::Shell>(m_i18n, m_status, m_reducedMotion, ui::SettingsStore::openDefault());
    if (!m_options.lang.isEmpty()) m_shell->applyLanguage(m_options.lang);
    QVariantMap properties = m_shell->initialProperties();
    properties.insert({{QStringLiteral("bootConsole"), QVariant::fromValue(m_console.get())},
                       {QStringLiteral("sceneInput"), QVariant::fromValue(m_sceneInput.get())},
                       {QStringLiteral("quakeLabels"), QVariant::fromValue<QObject*>(&m_labelModel)},
                       {QStringLiteral("quakeTooltip"), QVariant::fromValue<QObject*>(&m_tooltip)}});
    m_engine->setInitialProperties(properties);
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Main.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        writeError(QStringLiteral("the user interface could not be loaded"));
        return false;
    }
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    if (!m_window) {
        writeError(QStringLiteral("the user interface has no window"));
        return false;
    }
    m_window->setTitle(m_i18n.t(QStringLiteral("title")));
    const QSize size = m_options.windowSize.value_or(host::INITIAL_WINDOW_SIZE);
    // A size asked for on the command line (screenshots of the phone layout) may go below the minimum.
    m_window->setMinimumSize(host::MINIMUM_WINDOW_SIZE.boundedTo(size));
    m_window->resize(size);

    initScene();
    wireUI();
    if (m_options.flat) setProjectionMode(true);

    bootPhase(QStringLiteral("data"));

    connect(m_console.get(), &BootConsole::settled, this, &App::takeScreenshotWhenSettled);
    m_window->show();
    return true;
}

void App::initScene()
{
    m_scene = app::initScene(m_window->size());
    m_globe = layers::makeGlobe(m_scene.globe, m_morphRegistry, layers::GlobeSettings{}, m_layerHooks,
                                geo::easedMorph(m_morph));
    updateCoreVisuals();
    render::initQuakeVisuals(m_quakeVisuals, m_scene.quakeGroup, m_scene.pulseGroup, m_reducedMotion);
    m_morphHooks.updateMarkers = [this](double m) { render::applyMarkerMorph(m_quakeVisuals.markers, m); };

    m_camera.controls.target = {};
    interact::applyZoomRails(m_camera.controls, m_scene.camera, 0);
    m_morphHooks.applyZoomRails = interact::morphRailsHook(m_camera.controls, m_scene.camera);
    m_morphHooks.updateCoreVisuals = [this](double) { updateCoreVisuals(); };

    m_view = std::make_unique<SceneView>(m_window, &m_scene.scene, &m_scene.camera);
    connect(m_view.get(), &SceneView::graphicsReady, this, &App::onGraphicsReady, Qt::QueuedConnection);
    connect(m_window, &QQuickWindow::sceneGraphError, this,
            [this](QQuickWindow::SceneGraphError, const QString& message) {
                emit fatalError(QStringLiteral("the window's graphics could not start: ") + message);
            });
    connect(m_window, &QQuickWindow::frameSwapped, this, &App::onFrameSwapped);

    // Input anywhere in the window keeps it drawing for a while.
    m_window->installEventFilter(this);

    const double refresh = m_window->screen() ? m_window->screen()->refreshRate() : 60.0;
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(int(std::lround(1000.0 / std::clamp(refresh, 24.0, 240.0))));
    connect(&m_tick, &QTimer::timeout, this, &App::animate);
    m_tick.start();

    bootOk(QStringLiteral("renderer + scene"));
}

void App::onGraphicsReady(bool ok, const QString& description)
{
    if (ok) {
        bootOk(m_rendererStep);
        return;
    }
    bootFail(m_rendererStep);
    emit fatalError(QStringLiteral("Vellora needs OpenGL 3.3 (core profile); this system offers %1.").arg(description));
}

void App::setDepthScaleMode(geo::DepthScaleMode mode)
{
    geo::DepthScaleHooks hooks;
    hooks.updateCoreVisuals = [this] { updateCoreVisuals(); };
    hooks.scalePrism = [this](double z) { layers::scalePrism(m_globe.nodes, z); };
    hooks.rebuildCurrentQuakes = [this] { rebuildCurrentQuakes(); };
    if (geo::setDepthScaleMode(m_depthScale, mode, hooks)) m_frame.needFrame = true;
}

void App::rebuildCurrentQuakes()
{
    render::rebuildCurrentQuakes(m_quakeVisuals, quakeBuildContext(), render::QuakeView::Live, m_quakes.allFeatures);
    m_frame.needFrame = true;
}

void App::updateCoreVisuals()
{
    applyCoreVisuals(m_scene, geo::coreVisuals(m_depthScale, geo::easedMorph(m_morph)));
}

render::QuakeBuildContext App::quakeBuildContext()
{
    render::QuakeBuildContext ctx;
    ctx.depthScale = &m_depthScale;
    ctx.morphs = &m_morphRegistry;
    ctx.easedMorph = geo::easedMorph(m_morph);
    ctx.inXr = m_inXr;
    ctx.magnitudeFilter = m_magnitudeFilter;
    ctx.wallNowMs = m_quakes.nowMs();
    return ctx;
}

void App::updateQuakeLayer(qint64 now, bool inXr)
{
    const double m = geo::easedMorph(m_morph);
    gfx::PerspectiveCamera& camera = m_scene.camera;
    m_scene.quakeGroup->updateWorldMatrix();
    const QMatrix4x4 groupWorld = m_scene.quakeGroup->worldMatrix;

    render::VisualScaleParams scaleParams;
    scaleParams.size = m_quakeSize;
    scaleParams.inXr = inXr;
    scaleParams.hasCamera = true;
    scaleParams.cameraDistance = camera.position.length();
    scaleParams.minDistance = m_camera.controls.minDistance;
    scaleParams.maxDistance = m_camera.controls.maxDistance;
    scaleParams.baseMinDistance = interact::BASE_MIN_DISTANCE;
    const double visualScale = render::computeQuakeVisualScale(scaleParams);

    if (!inXr) {
        render::HoverFrame hoverFrame;
        hoverFrame.camera = &camera;
        hoverFrame.pick = {groupWorld, visualScale, m_morph.flatMorph};
        hoverFrame.text = [this](const QString& key) { return m_i18n.t(key); };
        hoverFrame.locale = m_i18n.currentLocale();
        render::checkHover(m_hover, m_quakeVisuals.markers, hoverFrame, &m_tooltip);
    }

    render::FacingInput facing;
    facing.camPos = camera.position;
    facing.morph = m_morph.flatMorph;
    facing.easedMorph = m;
    facing.backMin = geo::effectiveBackMinBrightness(m_backDarken, m);
    facing.visualScale = visualScale;
    facing.quakesOpacity = m_quakesOpacity;
    facing.depthLinesOpacity = m_depthLinesOpacity;
    facing.clockMs = double(now);
    if (render::updateQuakeFacing(m_quakeVisuals, facing).fullPass) m_frame.needFrame = true;

    render::PulseFrame pulses;
    pulses.easedMorph = m;
    pulses.clockMs = double(now);
    pulses.pulsesOpacity = m_pulsesOpacity;
    pulses.xrPaused = m_xr && m_xr->paused && m_xr->paused();
    pulses.depthScale = &m_depthScale;
    render::updatePulseRings(m_quakeVisuals.pulses, *m_scene.pulseGroup, *m_scene.quakeGroup, pulses);

    if (!inXr) {
        render::LabelFrame labels;
        labels.camera = &camera;
        labels.groupWorld = groupWorld;
        labels.easedMorph = m;
        labels.windowWidth = m_window->width();
        labels.windowHeight = m_window->height();
        labels.language = m_i18n.currentLang();
        labels.unknownPlace = m_i18n.t(QStringLiteral("tooltip_unknown_place"));
        render::updateQuakeLabels(m_quakeVisuals.labels, &m_labelModel, m_quakeVisuals.markers.quakeRecords, labels);
    }
}

void App::setProjectionMode(bool flat)
{
    if (!interact::switchProjection(m_morph, flat, m_camera.controls, m_scene.camera, globeNodes(),
                                    m_camera.globeFlight, m_reducedMotion))
        return;
    m_shell->settings()->setFlatMode(flat);
    m_frame.needFrame = true;
}

void App::stepZoom(int delta)
{
    m_scene.camera.position =
        interact::stepZoomLevel(m_camera.controls, m_scene.camera, geo::easedMorph(m_morph), delta);
    interact::stopOrbitMotion(m_camera.controls);
    m_frame.needFrame = true;
}

void App::levelNorth()
{
    const interact::GlobeNodes nodes = globeNodes();
    const QQuaternion from = interact::globeOrientation(nodes);
    interact::startGlobeFlight(m_camera.globeFlight, from, interact::levelNorth(from, m_scene.camera),
                               m_reducedMotion);
    m_frame.needFrame = true;
}

void App::setDragMode(interact::DragMode mode)
{
    if (auto back = interact::setDragMode(m_camera.dragState, m_camera.controls, m_scene.camera,
                                          geo::easedMorph(m_morph), mode)) {
        m_scene.camera.position = *back;
        interact::stopOrbitMotion(m_camera.controls);
    }
    m_frame.needFrame = true;
}

double App::viewHeight() const
{
    return m_window ? double(m_window->height()) : 1.0;
}

void App::onResized()
{
    if (!m_window || m_window->height() <= 0) return;
    m_scene.camera.aspect = float(m_window->width()) / float(m_window->height());
    m_scene.camera.updateProjection();
    interact::applyMaxZoomRail(m_camera.controls, m_scene.camera, geo::easedMorph(m_morph));
}

bool App::handleKey(QKeyEvent* event)
{
    // Keys typed into a control stay with the control; a focused button keeps Space and Enter.
    QQuickItem* focus = m_window->activeFocusItem();
    const bool focused = focus && focus != m_window->contentItem();
    interact::KeyContext context;
    context.focusOnInputControl =
        focused && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit") ||
                    focus->inherits("QQuickSlider") || focus->inherits("QQuickRangeSlider") ||
                    focus->inherits("QQuickComboBox") || focus->inherits("QQuickCheckBox") ||
                    focus->inherits("QQuickRadioButton") || focus->inherits("QQuickSwitch"));
    context.focusOnButtonOrLink = focused && !context.focusOnInputControl && focus->inherits("QQuickAbstractButton");
    context.focusInListBox = focused && focus->inherits("QQuickListView");
    context.flatMode = m_morph.flatMode;
    context.modalOpen = m_modalOpen;
    context.headsetActive = m_xr && m_xr->active && m_xr->active();
    const interact::KeyCommand command = interact::keyCommand(event->key(), event->modifiers(), context);
    switch (command.action) {
    case interact::KeyAction::RotateImpulse:
        interact::applyRotateImpulse(m_camera.rotateDrag, command.velX, command.velY);
        return true;
    case interact::KeyAction::ZoomIn:
        stepZoom(-1);
        return true;
    case interact::KeyAction::ZoomOut:
        stepZoom(+1);
        return true;
    case interact::KeyAction::ToggleProjection:
        setProjectionMode(!m_morph.flatMode);
        return true;
    case interact::KeyAction::PlayForward:
    case interact::KeyAction::None:
        return false;
    }
    return false;
}

void App::loadFeed(const QString& key)
{
    quakes::loadFeed(m_quakes, key, m_loadHooks);
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        wakeForInput(m_frame, nowMs());
        break;
    case QEvent::Resize:
        wakeForInput(m_frame, nowMs());
        onResized();
        break;
    default:
        break;
    }
    if (event->type() == QEvent::KeyPress && watched == m_window && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

FrameSignature App::currentSignature() const
{
    const gfx::PerspectiveCamera& c = m_scene.camera;
    const QQuaternion& g = m_scene.globe->quaternion;
    const QSize surface = m_view->surfacePixelSize();
    return {c.position.x(), c.position.y(), c.position.z(),
            c.quaternion.x(), c.quaternion.y(), c.quaternion.z(), c.quaternion.scalar(),
            c.zoom, c.fov,
            g.x(), g.y(), g.z(), g.scalar(),
            double(surface.width()), double(surface.height())};
}

void App::animate()
{
    if (m_xr && m_xr->setFrame) m_xr->setFrame(nullptr);
    m_console->advance();

    if (m_frame.guidePaused) {
        m_frame.lastFrameTime = 0;
        return;
    }
    const qint64 now = nowMs();
    const double delta = advanceFrameClock(m_frame, now);

    const interact::GlobeNodes nodes = globeNodes();
    const double spin = geo::effectiveRotationSpeed(m_camera.userRotationSpeed, geo::easedMorph(m_morph));
    if (spin > 0) interact::spinGlobe(nodes, spin * 0.01);

    if (m_xr && m_xr->update) m_xr->update(delta);

    if (auto look = geo::updateFlatMorph(m_morph, m_morphRegistry, delta, m_reducedMotion, m_morphHooks,
                                         m_globe.globeOpacity))
        layers::applyMorphResult(m_globe, *look);
    interact::updateGlobeFlight(m_camera.globeFlight, nodes, delta);

    const bool inXr = m_xr && m_xr->active && m_xr->active();
    m_inXr = inXr;
    applyStarShell(m_scene, m_morph.flatMorph, geo::easedMorph(m_morph), inXr);

    interact::updateRotateInertia(m_camera.rotateDrag, nodes, m_scene.camera, viewHeight());
    interact::updateGrabRotateSpeed(m_camera.controls, m_camera.dragState.dragMode);

    updateQuakeLayer(now, inXr);

    // A screenshot shows a still picture: once a frame is up and the projection change is over.
    if (m_screenshotPending && m_presentedFrames > 0 && !m_morph.moving() && !m_camera.globeFlight.running) {
        saveScreenshot();
        return;
    }

    interact::updateOrbitControls(m_camera.controls, m_scene.camera, m_camera.rotateDrag.rotateDragActive, inXr);
    layers::updateCoastlineLOD(m_globe.coasts, m_scene.camera.position.length(), m_morph.moving(),
                               geo::easedMorph(m_morph), m_globe.lines, m_morphRegistry, m_layerHooks);

    if (m_ticksUntilData > 0 && --m_ticksUntilData == 0) startDataPhase();

    FrameMotion motion;
    motion.morphMoving = m_morph.moving();
    motion.flightRunning = m_camera.globeFlight.running;
    motion.freshQuakesFlashing = !m_quakeVisuals.markers.freshRecords.empty();
    motion.pulsesShowing = !m_quakeVisuals.pulses.pulseRings.empty() && m_scene.pulseGroup->visible;
    if (!inXr && !frameNeeded(m_frame, now, motion, currentSignature())) return;
    m_view->requestDraw();
}

void App::onFrameSwapped()
{
    ++m_presentedFrames;
    // The data loads wait two display refreshes after the first presented frame of the Earth.
    if (m_presentedFrames == 1) {
        m_ticksUntilData = 2;
        qInfo().noquote() << QStringLiteral("first frame presented %1 ms after start").arg(nowMs());
    }
}

void App::startDataPhase()
{
    loadFeed(QStringLiteral("all_week"));
}

void App::takeScreenshotWhenSettled()
{
    if (m_options.screenshotPath.isEmpty()) return;
    // Lines written at the moment of settling have slid in well before the console fades.
    QTimer::singleShot(SCREENSHOT_SETTLE_MS + m_options.screenshotDelayMs, this, [this] {
        m_screenshotPending = true;
        m_frame.needFrame = true;
    });
}

void App::saveScreenshot()
{
    m_screenshotPending = false;
    m_view->requestDraw();
    const QImage image = m_window->grabWindow();
    const QString path = m_options.screenshotPath;
    QImageWriter writer(path, "png");
    if (image.isNull()) {
        writeError(QStringLiteral("the window could not be captured for the screenshot"));
        QCoreApplication::exit(1);
        return;
    }
    if (!writer.write(image)) {
        writeError(QStringLiteral("cannot write the screenshot to %1: %2").arg(path, writer.errorString()));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace app

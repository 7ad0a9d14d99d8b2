#include "app/App.h"

#include "app/ReducedMotion.h"
#include "app/SceneView.h"
#include "host/HostConfig.h"
#include "quakes/LiveFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageWriter>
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

void App::bootNote(const QString& text)
{
    if (m_console) m_console->note(text);
}

bool App::start()
{
    bootPhase(QStringLiteral("ui"));
    m_rendererStep = rendererStepLabel();
    bootStep(m_rendererStep);
    bootStep(QStringLiteral("renderer + scene"));

    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_i18n.setLanguage(m_i18n.detectInitialLang(std::nullopt, QLocale::system().name()));
    m_engine->setInitialProperties({{QStringLiteral("bootConsole"), QVariant::fromValue(m_console.get())},
                                    {QStringLiteral("statusLine"), QVariant::fromValue<QObject*>(&m_status)}});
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
    m_window->setTitle(QString::fromLatin1(host::WINDOW_TITLE));
    m_window->setMinimumSize(host::MINIMUM_WINDOW_SIZE);
    m_window->resize(host::INITIAL_WINDOW_SIZE);

    initScene();

    // The depth-scale setting starts at true scale.
    setDepthScaleMode(geo::DepthScaleMode::Real);

    bootPhase(QStringLiteral("data"));

    connect(m_console.get(), &BootConsole::settled, this, &App::takeScreenshotWhenSettled);
    m_window->show();
    return true;
}

void App::initScene()
{
    m_scene = app::initScene(m_window->size());
    updateCoreVisuals();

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
    if (geo::setDepthScaleMode(m_depthScale, mode, hooks)) m_frame.needFrame = true;
}

void App::updateCoreVisuals()
{
    applyCoreVisuals(m_scene, geo::coreVisuals(m_depthScale, m_flatMorph));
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
    case QEvent::Resize:
        wakeForInput(m_frame, nowMs());
        break;
    default:
        break;
    }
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

    if (m_rotationSpeed > 0) {
        // About the globe's own polar axis, so a tilted globe spins like the Earth.
        const float degrees = float(m_rotationSpeed * 0.01 * 180.0 / M_PI);
        m_scene.globe->quaternion = m_scene.globe->quaternion * QQuaternion::fromAxisAndAngle(0, 1, 0, degrees);
        m_scene.quakeGroup->quaternion = m_scene.globe->quaternion;
    }

    if (m_xr && m_xr->update) m_xr->update(delta);
    const bool inXr = m_xr && m_xr->active && m_xr->active();

    applyStarShell(m_scene, m_flatMorph, m_flatMorph, inXr);

    if (m_xr && m_xr->paused && m_xr->paused()) m_scene.pulseGroup->visible = false;

    if (m_ticksUntilData > 0 && --m_ticksUntilData == 0) startDataPhase();

    if (!inXr && !frameNeeded(m_frame, now, FrameMotion{}, currentSignature())) return;
    m_view->requestDraw();
}

void App::onFrameSwapped()
{
    ++m_presentedFrames;
    // The data loads wait two display refreshes after the first presented frame of the Earth.
    if (m_presentedFrames == 1) m_ticksUntilData = 2;
    if (m_screenshotPending) saveScreenshot();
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
        if (m_presentedFrames > 0) saveScreenshot();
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

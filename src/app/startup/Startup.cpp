/*
 * Keeps start-up's bookkeeping. Progress calls go to the boot console and the status line.
 * Presented frames are counted so the data phase starts a fixed number of ticks after the first
 * frame. Optional timing marks are logged. A requested screenshot is taken once the console has
 * settled. watchWindow has to run before the first frame so that frame is counted. The tick loop
 * calls dataPhaseDue and takeScreenshotIfDue each tick, and it keeps ticking while busy reports
 * true.
 */
#include "app/startup/Startup.h"

#include "app/SceneView.h"
#include "app/World.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/StatusLine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace app {

namespace {

// The default level is Info, so the debug-level marks stay off unless the category's debug output
// is enabled.
Q_LOGGING_CATEGORY(lcStartup, "vellora.startup", QtInfoMsg)

// The process's CPU time, every thread's (on Windows std::clock counts wall time instead).
double processCpuMs()
{
    // Clock ticks are converted to milliseconds: with CLOCKS_PER_SEC at 1000000, 2500000 ticks
    // give 2500 ms.
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

void writeError(const QString& message)
{
    // Flushed at once because the callers end the process right after writing.
    std::fprintf(stderr, "vellora: %s\n", qPrintable(message));
    std::fflush(stderr);
}

} // namespace

Startup::Startup(World& world, ui::StatusLine& status, QObject* parent)
    : QObject(parent), m_world(world), m_status(status),
      m_console(std::make_unique<ui::BootConsole>([&world] { return world.nowMs(); }, world.reducedMotion))
{
    connect(m_console.get(), &ui::BootConsole::settled, this, &Startup::onSettled);
}

Startup::~Startup() = default;

void Startup::phase(const QString& name)
{
    m_console->phase(name);
}

void Startup::beginInterfacePhase()
{
    phase(QStringLiteral("ui"));
    // Kept so the graphics-ready handler in watchWindow can close this same console line.
    m_rendererStep = QStringLiteral("qt quick %1 · opengl 3.3 core").arg(QString::fromLatin1(qVersion()));
    stepStarted(m_rendererStep);
    // The orbit controller and the TopoJSON reader are part of the program: nothing to load.
    for (const char* label : {"orbit controls", "topojson client"}) {
        stepStarted(QString::fromLatin1(label));
        stepDone(QString::fromLatin1(label));
    }
    // These four lines are left open here; they are finished by stepDone calls that use the same
    // labels.
    for (const char* label : {"renderer + scene", "coastlines", "plate boundaries", "ui wiring"})
        stepStarted(QString::fromLatin1(label));
    m_console->note(QStringLiteral("noaa volcanoes + historical m6.5+ · baked in"));
}

void Startup::languageApplied(const ui::I18n& i18n)
{
    if (m_world.window) m_world.window->setTitle(i18n.t(QStringLiteral("title")));
    // Puts the status line back to its resting key.
    m_status.setStatus(QStringLiteral("status_default"));
}

void Startup::watchWindow(QQuickWindow& window, SceneView& view)
{
    connect(&window, &QQuickWindow::frameSwapped, this, &Startup::framePresented);
    // Queued, so the console update and fatalError run from this object's event loop rather than
    // inside the emitter's call.
    connect(
        &view, &SceneView::graphicsReady, this,
        [this](bool ok, const QString& description) {
            if (ok) {
                stepDone(m_rendererStep);
                return;
            }
            stepFailed(m_rendererStep);
            emit fatalError(QStringLiteral("Vellora needs OpenGL 3.3 (core profile); this system offers %1.")
                                .arg(description));
        },
        Qt::QueuedConnection);
    // Any scene graph error is fatal, whatever its kind.
    connect(&window, &QQuickWindow::sceneGraphError, this,
            [this](QQuickWindow::SceneGraphError, const QString& message) {
                emit fatalError(QStringLiteral("the window's graphics could not start: ") + message);
            });
    markWindowSteps(window);
}

void Startup::stepStarted(const QString& label)
{
    m_console->step(label);
}

void Startup::stepDone(const QString& label, const QString& detail)
{
    m_console->ok(label, detail);
}

void Startup::stepFailed(const QString& label)
{
    m_console->fail(label);
}

void Startup::status(const QString& key, const QVariantMap& vars)
{
    m_status.setStatus(key, vars);
}

void Startup::beginLoad()
{
    m_status.beginLoad();
}

void Startup::endLoad()
{
    m_status.endLoad();
    m_world.requestRedraw();
}

void Startup::loadFailed(net::Failure failure, int status, std::function<void()> retry)
{
    m_status.setFailure(failure, status, std::move(retry));
}

void Startup::loadSucceeded()
{
    m_status.clearFailure();
}

void Startup::framePresented()
{
    ++m_presentedFrames;
    if (m_presentedFrames == 1) {
        // Starts the countdown that dataPhaseDue consumes; before this it is -1 and never reaches
        // zero.
        m_ticksUntilData = TICKS_BEFORE_DATA;
        mark(QStringLiteral("first frame presented"));
        qInfo().noquote() << QStringLiteral("first frame presented %1 ms after start").arg(m_world.nowMs());
        // The panels follow the first picture of the globe.
        if (m_world.window) m_world.window->setProperty("panelsDue", true);
        mark(QStringLiteral("panels made"));
    }
}

void Startup::mark(const QString& step)
{
    // When the category is off, the clocks are not read and the previous-mark values stay at zero.
    if (!lcStartup().isDebugEnabled()) return;
    const qint64 wall = m_world.nowMs();
    const double cpu = processCpuMs();
    qCDebug(lcStartup).noquote() << QStringLiteral("step %1: %2 ms wall, %3 ms cpu (at %4 ms)")
                                        .arg(step)
                                        .arg(wall - m_markWallMs)
                                        .arg(cpu - m_markCpuMs, 0, 'f', 1)
                                        .arg(wall);
    // Each mark measures from the previous one. Marks at 120 ms and 310 ms log 190 ms for the
    // second step.
    m_markWallMs = wall;
    m_markCpuMs = cpu;
}

void Startup::markWindowSteps(QQuickWindow& window)
{
    // Tested once, at connection time: turning the category on later adds no window marks.
    if (!lcStartup().isDebugEnabled()) return;
    connect(
        &window, &QQuickWindow::sceneGraphInitialized, this,
        [this] { mark(QStringLiteral("graphics context")); }, Qt::DirectConnection);
    connect(
        &window, &QQuickWindow::beforeRendering, this,
        [this] {
            // Only frames drawn before the first presented frame are marked.
            if (m_presentedFrames == 0) mark(QStringLiteral("interface synchronised"));
        },
        Qt::DirectConnection);
    // Connected after the scene view's own handler: the globe's scene is drawn by then.
    connect(
        &window, &QQuickWindow::beforeRenderPassRecording, this,
        [this] {
            if (m_presentedFrames == 0) mark(QStringLiteral("globe drawn"));
        },
        Qt::DirectConnection);
    connect(
        &window, &QQuickWindow::afterRendering, this,
        [this] {
            if (m_presentedFrames == 0) mark(QStringLiteral("interface drawn"));
        },
        Qt::DirectConnection);
}

bool Startup::dataPhaseDue()
{
    // With the countdown at 2, the first call brings it to 1 and returns false, and the second
    // brings it to 0 and returns true. Later calls stay false, because 0 fails the first test. At
    // -1 it is never decremented.
    return m_ticksUntilData > 0 && --m_ticksUntilData == 0;
}

bool Startup::busy() const
{
    // Busy until all of these hold: the console is removed, a frame has been presented, the
    // countdown is over and no screenshot is pending.
    return m_console->stage() != ui::BootConsole::Stage::Removed || m_presentedFrames == 0 ||
           m_ticksUntilData > 0 || m_screenshotPending;
}

void Startup::requestScreenshot(const QString& path, int extraDelayMs)
{
    // An empty path leaves any earlier request in place.
    if (path.isEmpty()) return;
    m_screenshotPath = path;
    m_screenshotDelayMs = extraDelayMs;
}

void Startup::onSettled()
{
    if (m_screenshotPath.isEmpty()) return;
    // Lines written at the moment of settling have slid in well before the console fades.
    QTimer::singleShot(SCREENSHOT_SETTLE_MS + m_screenshotDelayMs, this, [this] {
        m_screenshotPending = true;
        // The redraw makes a tick run, and that tick calls takeScreenshotIfDue.
        m_world.requestRedraw();
    });
}

bool Startup::takeScreenshotIfDue(bool sceneStill, SceneView& view)
{
    // A screenshot shows a still picture: once a frame is up and the projection change is over.
    if (!m_screenshotPending || m_presentedFrames == 0 || !sceneStill) return false;
    saveScreenshot(view);
    return true;
}

void Startup::saveScreenshot(SceneView& view)
{
    // Cleared first, so the capture is attempted only once, whatever its outcome.
    m_screenshotPending = false;
    // A still draw is requested before grabWindow captures the window's content.
    view.requestStillDraw();
    const QImage image = m_world.window->grabWindow();
    QImageWriter writer(m_screenshotPath, "png");
    if (image.isNull()) {
        writeError(QStringLiteral("the window could not be captured for the screenshot"));
        // Exits with code 1 on either failure and with code 0 on success.
        QCoreApplication::exit(1);
        return;
    }
    if (!writer.write(image)) {
        writeError(QStringLiteral("cannot write the screenshot to %1: %2")
                       .arg(m_screenshotPath, writer.errorString()));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

void wireStartup(ui::Shell& shell, Startup& startup, const ui::I18n& i18n)
{
    QObject::connect(shell.language(), &ui::LanguageModel::languageApplied, &startup,
                     [&startup, &i18n] { startup.languageApplied(i18n); });
}

} // namespace app

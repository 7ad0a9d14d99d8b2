#pragma once
// Start-up: the console that narrates it, the moment the data loads begin (two display refreshes
// after the first presented frame of the Earth) and the screenshot taken once it has settled.
// Startup is also the application's Progress: steps go to the console while it is up, status
// and loading to the status line.

#include "app/Progress.h"
#include "ui/BootConsole.h"

#include <QObject>
#include <QString>
#include <memory>

class QQuickWindow;

namespace ui {
class I18n;
class Shell;
class StatusLine;
} // namespace ui

namespace app {

struct World;
class SceneView;

inline constexpr int SCREENSHOT_SETTLE_MS = 400;
inline constexpr int TICKS_BEFORE_DATA = 2;

class Startup : public QObject, public Progress
{
    Q_OBJECT
  public:
    Startup(World& world, ui::StatusLine& status, QObject* parent = nullptr);
    ~Startup() override;

    ui::BootConsole* console() const { return m_console.get(); }

    void phase(const QString& name);
    // The interface phase's console lines: the renderer, the parts built into the program and the
    // steps that the window's creation, the scene and the wiring finish.
    void beginInterfacePhase();
    void languageApplied(const ui::I18n& i18n);
    void stepStarted(const QString& label) override;
    void stepDone(const QString& label, const QString& detail = {}) override;
    void stepFailed(const QString& label) override;
    void status(const QString& key, const QVariantMap& vars = {}) override;
    void beginLoad() override;
    void endLoad() override;
    void loadFailed(net::Failure failure, int status, std::function<void()> retry) override;
    void loadSucceeded() override;

    // A frame reached the screen. The first one brings the panels in.
    void framePresented();
    // Start-up timing: with the logging category vellora.startup on
    // (QT_LOGGING_RULES="vellora.startup.debug=true"), each mark logs the wall and the process CPU
    // time since the previous mark, so the steps up to the first presented frame add up.
    void mark(const QString& step);
    // Follows the window once it exists: its presented frames, its graphics check (the renderer's
    // line done or failed) and its scene graph's errors, which end the program (fatalError); and
    // marks its own steps up to the first frame: the graphics context, the first synchronisation
    // of the interface and the first render.
    void watchWindow(QQuickWindow& window, SceneView& view);
    // Once per tick: true on the one tick at which the data phase starts.
    bool dataPhaseDue();
    // Start-up still runs on ticks: the console is up, the data phase or a screenshot is to come.
    bool busy() const;

    // --screenshot: once the console settles (plus extraDelayMs) and the scene is still, save the
    // window to `path` and end the program; an empty path asks for nothing.
    void requestScreenshot(const QString& path, int extraDelayMs);
    // Once per tick: when the screenshot is due and the scene still, saves it and says so.
    bool takeScreenshotIfDue(bool sceneStill, SceneView& view);

  signals:
    // The window's graphics failed; the process should end with this message.
    void fatalError(const QString& message);

  private:
    void onSettled();
    void markWindowSteps(QQuickWindow& window);
    void saveScreenshot(SceneView& view);

    World& m_world;
    ui::StatusLine& m_status;
    std::unique_ptr<ui::BootConsole> m_console;
    int m_presentedFrames = 0;
    qint64 m_markWallMs = 0;
    double m_markCpuMs = 0;
    int m_ticksUntilData = -1; // counts display refreshes after the first presented frame
    QString m_rendererStep;
    QString m_screenshotPath;
    int m_screenshotDelayMs = 0;
    bool m_screenshotPending = false;
};

// A language change retitles the window and puts the status line back to its resting text.
void wireStartup(ui::Shell& shell, Startup& startup, const ui::I18n& i18n);

} // namespace app

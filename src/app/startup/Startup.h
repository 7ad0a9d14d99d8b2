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
class StatusLine;
}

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
    // Marks the window's own steps up to its first frame: the graphics context, the first
    // synchronisation of the interface and the first render.
    void markWindowSteps(QQuickWindow& window);
    // Once per tick: true on the one tick at which the data phase starts.
    bool dataPhaseDue();
    // Start-up still runs on ticks: the console is up, the data phase or a screenshot is to come.
    bool busy() const;

    // --screenshot: once the console settles (plus extraDelayMs) and the scene is still, save the
    // window to `path` and end the program.
    void requestScreenshot(const QString& path, int extraDelayMs);
    bool screenshotDue(bool sceneStill) const;
    void saveScreenshot(SceneView& view);

  private:
    void onSettled();

    World& m_world;
    ui::StatusLine& m_status;
    std::unique_ptr<ui::BootConsole> m_console;
    int m_presentedFrames = 0;
    qint64 m_markWallMs = 0;
    double m_markCpuMs = 0;
    int m_ticksUntilData = -1; // counts display refreshes after the first presented frame
    QString m_screenshotPath;
    int m_screenshotDelayMs = 0;
    bool m_screenshotPending = false;
};

} // namespace app

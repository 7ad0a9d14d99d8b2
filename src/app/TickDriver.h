#pragma once
// Runs the frame tick only while something moves. A tick that drew is followed by the next one when
// that frame reaches the screen, so motion is paced by the display, or one display refresh later at
// the latest, so a slow frame (software drawing, a covered window) never slows animations down; a
// tick with something still moving but nothing drawn follows one display refresh later; a still scene is
// looked at only four times a second (nothing is drawn unless a change was flagged), and not at all while the
// window is hidden or minimised. Input on the window, a flagged change (wake) and the window showing again
// bring the tick back at once.

#include <QObject>
#include <QTimer>
#include <functional>

class QQuickWindow;

namespace app {

// What a tick found.
enum class TickPace {
    Still,  // nothing moves: look again after IDLE_TICK_MS
    Moving, // something moves but this tick drew nothing: next display refresh
    Drawn,  // a frame was requested: the next tick follows its presentation
};

inline constexpr int IDLE_TICK_MS = 250;

class TickDriver : public QObject
{
    Q_OBJECT
  public:
    TickDriver(QQuickWindow* window, std::function<TickPace()> tick, QObject* parent = nullptr);

    // Starts ticking; the first tick comes at once.
    void start();
    // Something changed that the next tick must see: tick soon, even from a still scene.
    void wake();
    int ticks() const { return m_ticks; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void runTick();
    void onFramePresented();
    bool windowShown() const;

    QQuickWindow* m_window;
    std::function<TickPace()> m_tick;
    QTimer m_timer;
    int m_refreshMs = 16;
    bool m_started = false;
    bool m_awaitingFrame = false;
    bool m_still = false;
    int m_ticks = 0;
};

} // namespace app

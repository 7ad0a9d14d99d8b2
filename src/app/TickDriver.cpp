#include "app/TickDriver.h"

#include <QEvent>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace app {

TickDriver::TickDriver(QQuickWindow* window, std::function<TickPace()> tick, QObject* parent)
    : QObject(parent), m_window(window), m_tick(std::move(tick))
{
    const double refresh = window->screen() ? window->screen()->refreshRate() : 60.0;
    m_refreshMs = int(std::lround(1000.0 / std::clamp(refresh, 24.0, 240.0)));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickDriver::runTick);
    // Emitted on the render thread where there is one: handled here, on the thread of the tick.
    connect(window, &QQuickWindow::frameSwapped, this, &TickDriver::onFramePresented, Qt::QueuedConnection);
    window->installEventFilter(this);
}

void TickDriver::start()
{
    m_started = true;
    m_timer.start(0);
}

void TickDriver::wake()
{
    if (!m_started || m_awaitingFrame) return;
    // Only a still scene's long wait is cut short; a moving one ticks at the next refresh anyway.
    if (!m_timer.isActive() || m_still) {
        m_still = false;
        m_timer.start(0);
    }
}

bool TickDriver::windowShown() const
{
    return m_window->isVisible() && !(m_window->windowStates() & Qt::WindowMinimized);
}

void TickDriver::runTick()
{
    m_awaitingFrame = false;
    m_still = false;
    // Hidden or minimised: no tick until the window shows again (see eventFilter).
    if (!windowShown()) return;
    ++m_ticks;
    switch (m_tick()) {
    case TickPace::Drawn:
        m_awaitingFrame = true;
        m_timer.start(m_refreshMs);
        break;
    case TickPace::Moving:
        m_timer.start(m_refreshMs);
        break;
    case TickPace::Still:
        m_still = true;
        m_timer.start(IDLE_TICK_MS);
        break;
    }
}

void TickDriver::onFramePresented()
{
    if (!m_awaitingFrame) return;
    m_timer.stop();
    runTick();
}

bool TickDriver::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        wake();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app

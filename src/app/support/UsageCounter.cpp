/*
 * Counts opens, pings and shares and posts them to a configured collector. start creates the
 * schedule and follows the window's visibility. Each step asks advanceUsage which events are due
 * for the clock and the visibility, posts one record per event, and re-arms the single-shot timer
 * for the next due time. The clock and visibility are stored as functions so tests can replace
 * them. Without an endpoint, no schedule starts and post sends nothing.
 */
#include "app/support/UsageCounter.h"

#include "app/World.h"
#include "ui/Shell.h"

#include <QQuickWindow>

#include <algorithm>

namespace app {

UsageCounter::UsageCounter(World& world, QObject* parent)
    : QObject(parent), m_world(world), m_sid(host::makeSessionId(*QRandomGenerator::system()))
{
    m_clock = [this] { return m_world.nowMs(); };
    m_visible = [this] {
        const QWindow* window = m_world.window;
        if (!window) return false;
        const QWindow::Visibility v = window->visibility();
        // With no window, or a window that is hidden or minimised, the window counts as not
        // visible.
        return v != QWindow::Hidden && v != QWindow::Minimized;
    };
    // Single-shot: arm starts it again after each step.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UsageCounter::step);
}

void UsageCounter::configure(std::optional<QUrl> endpoint, std::function<QString()> lang)
{
    m_endpoint = std::move(endpoint);
    m_lang = std::move(lang);
}

void UsageCounter::start()
{
    // No collector, or a system the counter does not know: no open or ping reports at all.
    if (!m_endpoint || m_platform.isEmpty() || m_schedule) return;
    m_schedule.emplace(m_clock());
    m_schedule->visible = m_visible();
    if (QWindow* window = m_world.window)
        connect(window, &QWindow::visibilityChanged, this, &UsageCounter::step);
    arm();
}

void UsageCounter::step()
{
    if (!m_schedule) return;
    const QString lang = m_lang ? m_lang() : QString();
    // advanceUsage may return no events or several of them; each one becomes its own post.
    for (host::UsageEvent event : host::advanceUsage(*m_schedule, m_clock(), m_visible())) {
        const QString name =
            event == host::UsageEvent::Open ? QStringLiteral("open") : QStringLiteral("ping");
        post(host::usageRecord(name, m_platform, m_sid, lang, QStringLiteral(VELLORA_VERSION)));
    }
    arm();
}

void UsageCounter::countShare(const QString& channel)
{
    post(host::shareRecord(channel, m_lang ? m_lang() : QString()));
}

void UsageCounter::post(const QByteArray& record)
{
    // countShare also posts, so this test is what silences shares when there is no collector.
    if (!m_endpoint) return;
    m_http.post(*m_endpoint, record, QByteArrayLiteral("text/plain;charset=UTF-8"),
                host::USAGE_POST_TIMEOUT_MS);
}

void UsageCounter::arm()
{
    // The wait is clamped: an overdue time (for example -300 ms) fires at once, and a far-off time
    // is capped at the ping interval, so a step runs at least that often.
    const qint64 wait = host::nextUsageDueMs(*m_schedule) - m_clock();
    m_timer.start(int(std::clamp<qint64>(wait, 0, host::USAGE_PING_INTERVAL_MS)));
}

void wireUsageCounter(ui::Shell& shell, UsageCounter& counter)
{
    std::optional<QUrl> endpoint;
    // A stored setting goes through usageEndpoint; with no setting, the endpoint stays empty and
    // the counter stays silent.
    if (const std::optional<QString> setting = shell.store().read(ui::KEY_USAGE_COUNTER_URL))
        endpoint = host::usageEndpoint(*setting);
    ui::LanguageModel* language = shell.language();
    // The language is read when each report is made, not fixed here.
    counter.configure(endpoint, [language] { return language->currentLang(); });
}

} // namespace app

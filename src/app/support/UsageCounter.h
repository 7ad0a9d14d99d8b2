#pragma once
// The anonymous usage counter: how often the program is opened and used, and how often it is
// shared, reported to a collector the user names in the settings (usageCounterUrl). Without one
// nothing is ever sent. Reports are fire-and-forget posts: nothing waits for them, a collector
// that is down, slow or answers nonsense changes nothing, and nothing is retried. While the window
// is minimised or hidden no ping goes out; it sends one at once when it comes back.

#include "host/UsageReports.h"
#include "net/HttpClient.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace ui {
class Shell;
}

namespace app {

struct World;

class UsageCounter : public QObject
{
    Q_OBJECT
  public:
    using Clock = std::function<qint64()>;

    explicit UsageCounter(World& world, QObject* parent = nullptr);

    // The collector (none: the counter stays silent) and the interface language of each report.
    void configure(std::optional<QUrl> endpoint, std::function<QString()> lang);
    // The window has loaded: the session starts, `open` follows after 1.5 s.
    void start();
    // Sends what is due now; the timer and the window's visibility changes call it.
    void step();
    void countShare(const QString& channel);

    bool enabled() const { return m_endpoint.has_value(); }
    const QString& sessionId() const { return m_sid; }
    // Tests drive the schedule with their own clock and window state.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setVisibility(std::function<bool()> visible) { m_visible = std::move(visible); }

  private:
    void post(const QByteArray& record);
    void arm();

    World& m_world;
    net::HttpClient m_http;
    QTimer m_timer;
    std::optional<QUrl> m_endpoint;
    std::function<QString()> m_lang;
    Clock m_clock;
    std::function<bool()> m_visible;
    std::optional<host::UsageSchedule> m_schedule;
    QString m_platform = host::usagePlatform();
    QString m_sid;
};

// The collector from the settings, the language, and the window's visibility.
void wireUsageCounter(ui::Shell& shell, UsageCounter& counter);

} // namespace app

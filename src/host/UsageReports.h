#pragma once
// The anonymous usage counter's records and timing. A desktop build has no collector of its own:
// reports go only to the collector named in the settings, and without one nothing is ever sent.
//
// One record per report, its JSON text the body of a fire-and-forget POST:
//   open / ping: {"app":"vellora","event":"open","platform":"linux","sid":"<16 hex>","lang":"en","v":"1.1.0"}
//   share:       {"app":"vellora","event":"share","platform":"web","lang":"en","channel":"x"}
// Timing: `open` 1.5 s after the window has loaded; `ping` every 60 s while the window is visible
// at that moment, and at once whenever it becomes visible again. Nothing is queued or retried.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>

#include <limits>
#include <optional>
#include <vector>

namespace host {

inline constexpr const char* USAGE_APP_ID = "vellora";
inline constexpr qint64 USAGE_OPEN_DELAY_MS = 1500;
inline constexpr qint64 USAGE_PING_INTERVAL_MS = 60000;
inline constexpr int USAGE_POST_TIMEOUT_MS = 10000;

// "windows", "macos" or "linux": the system this program was built for; empty elsewhere (then no
// open or ping report is sent).
QString usagePlatform();

// 8 random bytes as 16 lower-case hexadecimal digits; a new one for every start.
QString makeSessionId(QRandomGenerator& random);

// The first two letters of the interface language, "xx" without one.
QString usageLang(const QString& lang);

QByteArray usageRecord(const QString& event, const QString& platform, const QString& sid, const QString& lang,
                       const QString& version);
QByteArray shareRecord(const QString& channel, const QString& lang);

// The collector address when the setting holds an http(s) address with a host.
std::optional<QUrl> usageEndpoint(const QString& setting);

enum class UsageEvent { Open, Ping };

struct UsageSchedule
{
    explicit UsageSchedule(qint64 loadedAtMs)
        : openAtMs(loadedAtMs + USAGE_OPEN_DELAY_MS), nextPingMs(loadedAtMs + USAGE_PING_INTERVAL_MS)
    {
    }
    qint64 openAtMs;
    bool openSent = false;
    qint64 nextPingMs;
    bool visible = true;
};

// The reports due at `nowMs` with the window's visibility as it is now. Ping times missed while
// the program could not run (a suspended machine) give one ping, not a burst.
std::vector<UsageEvent> advanceUsage(UsageSchedule& schedule, qint64 nowMs, bool visible);

// When advanceUsage next has something to do (the next ping at the latest).
qint64 nextUsageDueMs(const UsageSchedule& schedule);

} // namespace host

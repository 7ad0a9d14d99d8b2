/*
 * Builds the usage counter's JSON records and decides when they fall due. The record builders
 * normalise the platform, session id and language and join them into one compact JSON object each.
 * All timing state lives in the caller's UsageSchedule: advanceUsage marks the open report sent
 * once, moves the ping time forward in whole intervals and stores the window's visibility so that
 * the next call can see a change. nextUsageDueMs reads the same schedule to tell the caller when
 * to call advanceUsage again.
 */
#include "host/UsageReports.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace host {

QString usagePlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return {};
#endif
}

QString makeSessionId(QRandomGenerator& random)
{
    // Each of the 8 bytes is drawn from 0 to 255, so toHex always gives exactly 16 lower-case
    // digits; for example, bytes 0x0a and 0xff begin the text with "0aff".
    QByteArray bytes(8, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QString usageLang(const QString& lang)
{
    // "de_DE" gives "de" and "EN" gives "en"; an empty or one-letter language gives fewer than two
    // characters and becomes "xx".
    const QString two = lang.left(2).toLower();
    return two.size() == 2 ? two : QStringLiteral("xx");
}

QByteArray usageRecord(const QString& event, const QString& platform, const QString& sid, const QString& lang,
                       const QString& version)
{
    const QJsonObject record{{QStringLiteral("app"), QLatin1String(USAGE_APP_ID)},
                             {QStringLiteral("event"), event},
                             {QStringLiteral("platform"), platform},
                             {QStringLiteral("sid"), sid},
                             {QStringLiteral("lang"), usageLang(lang)},
                             {QStringLiteral("v"), version}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

QByteArray shareRecord(const QString& channel, const QString& lang)
{
    const QJsonObject record{{QStringLiteral("app"), QLatin1String(USAGE_APP_ID)},
                             {QStringLiteral("event"), QStringLiteral("share")},
                             {QStringLiteral("platform"), QStringLiteral("web")},
                             {QStringLiteral("lang"), usageLang(lang)},
                             {QStringLiteral("channel"), channel}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<QUrl> usageEndpoint(const QString& setting)
{
    // StrictMode refuses malformed text instead of repairing it, and the scheme is compared
    // lower-cased so "HTTPS" passes; a relative or host-less address gives nullopt.
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

std::vector<UsageEvent> advanceUsage(UsageSchedule& schedule, qint64 nowMs, bool visible)
{
    std::vector<UsageEvent> due;
    if (!schedule.openSent && nowMs >= schedule.openAtMs) {
        schedule.openSent = true;
        due.push_back(UsageEvent::Open);
    }
    if (nowMs >= schedule.nextPingMs) {
        // The visibility the window had until now decides the ping that fell due.
        if (schedule.visible) due.push_back(UsageEvent::Ping);
        // Example: nextPingMs 60000 and nowMs 250000 give missed = 190000 / 60000 = 3, so
        // nextPingMs becomes 60000 + 4 * 60000 = 300000, past now, after at most one ping.
        const qint64 missed = (nowMs - schedule.nextPingMs) / USAGE_PING_INTERVAL_MS;
        schedule.nextPingMs += (missed + 1) * USAGE_PING_INTERVAL_MS;
    }
    // Only a change from hidden to visible counts as shown; if a ping is already due in this call,
    // no second one is added.
    const bool shown = visible && !schedule.visible;
    schedule.visible = visible;
    if (shown && (due.empty() || due.back() != UsageEvent::Ping)) due.push_back(UsageEvent::Ping);
    return due;
}

qint64 nextUsageDueMs(const UsageSchedule& schedule)
{
    // Once the open report has gone out, only the ping time is left to wait for.
    return schedule.openSent ? schedule.nextPingMs : std::min(schedule.openAtMs, schedule.nextPingMs);
}

} // namespace host

#pragma once
// The memory this process holds, from /proc (Linux): the resident set now and its peak since the
// last resetPeakRss(). Nothing (0) where /proc is not there.

#include <QFile>
#include <QtGlobal>

namespace processmemory {

// The "<field>: N kB" line of /proc/self/status in bytes.
inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

inline qint64 rssBytes()
{
    return statusBytes("VmRSS");
}

inline qint64 peakRssBytes()
{
    return statusBytes("VmHWM");
}

// Starts a new peak at the present resident set.
inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

} // namespace processmemory

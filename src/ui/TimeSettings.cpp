/*
 * Keeps the trail length inside its range on every change. It holds back the trailing-window
 * request until commits have stopped for TRAIL_COMMIT_QUIET_MS.
 */
#include "ui/TimeSettings.h"

#include <algorithm>

namespace ui {

TimeSettings::TimeSettings(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    // The timer is single-shot and each commit restarts it, so a burst of commits less than 150 ms
    // apart yields one request.
    m_trailCommit.setSingleShot(true);
    m_trailCommit.setInterval(TRAIL_COMMIT_QUIET_MS);
    connect(&m_trailCommit, &QTimer::timeout, this, [this] {
        // Playback is checked when the timer fires, not when commit is called, and the length sent
        // is the one current at that moment.
        if (!m_playbackRunning) emit trailingWindowRequested(m_dayTrailLength);
    });
    // The unit word in trailLengthVal is translated, so a language change must make QML re-read
    // it.
    connect(i18n, &I18n::languageChanged, this, &TimeSettings::trailLengthValChanged);
}

QString TimeSettings::trailLengthVal() const
{
    // A length of 7 gives "7 " followed by the translated days unit.
    return QStringLiteral("%1 %2").arg(m_dayTrailLength).arg(m_i18n->t(QStringLiteral("unit_days")));
}

void TimeSettings::setDayTrailMax(int days)
{
    const int next = std::clamp(days, DAY_TRAIL_MIN, DAY_TRAIL_MAX);
    if (next == m_dayTrailMax) return;
    m_dayTrailMax = next;
    emit dayTrailMaxChanged();
    // Re-applies the current length under the new cap: lowering the max to 30 with a length of 90
    // sets the length to 30 and fires its notifications, but starts no commit.
    setDayTrailLength(m_dayTrailLength);
}

void TimeSettings::setDayTrailLength(int days)
{
    // Clamped to the current cap, not to DAY_TRAIL_MAX.
    const int next = std::clamp(days, DAY_TRAIL_MIN, m_dayTrailMax);
    if (next == m_dayTrailLength) return;
    m_dayTrailLength = next;
    emit dayTrailLengthChanged();
    emit trailLengthValChanged();
}

void TimeSettings::commitDayTrailLength()
{
    m_trailCommit.start();
}

} // namespace ui

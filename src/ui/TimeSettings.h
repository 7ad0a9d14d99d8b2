#pragma once
// The settings panel's time section: the day range, the trailing window of days the globe shows.
// Its one setter keeps the value and raises the change notification the quake layer follows; the
// commit on release asks for the window itself once the slider has stayed still. Nothing here is
// persisted: every run starts from the default.

#include "ui/I18n.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr int DAY_TRAIL_MIN = 1;
inline constexpr int DAY_TRAIL_MAX = 360;
inline constexpr int DEFAULT_DAY_TRAIL_LENGTH = 7;
inline constexpr int TRAIL_COMMIT_QUIET_MS = 150;

class TimeSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")

    Q_PROPERTY(int dayTrailLength READ dayTrailLength NOTIFY dayTrailLengthChanged)
    Q_PROPERTY(QString trailLengthVal READ trailLengthVal NOTIFY trailLengthValChanged)
    // The day range's largest value (lower during a headset session).
    Q_PROPERTY(int dayTrailMax READ dayTrailMax NOTIFY dayTrailMaxChanged)

  public:
    explicit TimeSettings(const I18n* i18n, QObject* parent = nullptr);

    int dayTrailLength() const { return m_dayTrailLength; }
    QString trailLengthVal() const;
    int dayTrailMax() const { return m_dayTrailMax; }
    // Clamped to [DAY_TRAIL_MIN, DAY_TRAIL_MAX]; a longer range is shortened to it.
    void setDayTrailMax(int days);
    bool playbackRunning() const { return m_playbackRunning; }

    // While dragging: the trail length follows at once.
    Q_INVOKABLE void setDayTrailLength(int days);
    // On release: after TRAIL_COMMIT_QUIET_MS without another commit, and unless playback runs,
    // asks for the trailing window (`trailingWindowRequested`).
    Q_INVOKABLE void commitDayTrailLength();

    // Application state the section follows.
    void setPlaybackRunning(bool running) { m_playbackRunning = running; }

  signals:
    void dayTrailLengthChanged();
    void dayTrailMaxChanged();
    void trailLengthValChanged();
    // The day range was released and stayed still for TRAIL_COMMIT_QUIET_MS (never while playback runs).
    void trailingWindowRequested(int days);

  private:
    const I18n* m_i18n;
    int m_dayTrailLength = DEFAULT_DAY_TRAIL_LENGTH;
    int m_dayTrailMax = DAY_TRAIL_MAX;
    bool m_playbackRunning = false;
    QTimer m_trailCommit;
};

} // namespace ui

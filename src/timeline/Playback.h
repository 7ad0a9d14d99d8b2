#pragma once
// Day-by-day playback: one calendar day per 1000 / speed ms, forward or backward, between
// 1 January 1970 and the day the loop started. A slow day stretches only itself; days are never
// skipped. Every start and stop raises the generation, so a superseded loop ends at its next check.

#include <QDate>
#include <QObject>

#include <functional>
#include <optional>

namespace timeline {

inline constexpr int PLAY_DAY_BUDGET_MS = 1000;

class Playback : public QObject
{
    Q_OBJECT
  public:
    // Shows one day and calls `done` once it is drawn (or failed); direction 0 only shows it.
    using DayLoader = std::function<void(const QDate& day, int direction, std::function<void()> done)>;
    // Calls `then` after `ms` milliseconds (0: from the event loop, at once).
    using Scheduler = std::function<void(int ms, std::function<void()> then)>;

    explicit Playback(DayLoader loader, QObject* parent = nullptr);

    // The clock and the scheduler (tests drive them by hand); the defaults are the monotonic
    // clock, the local date and single-shot timers.
    void setClock(std::function<qint64()> nowMs, std::function<QDate()> today);
    void setScheduler(Scheduler scheduler);

    // Starts playing from playDate (today when there is none); supersedes a running loop.
    void play(int direction);
    // Stops; nothing when already stopped.
    void stop();
    void setSpeed(int speed);
    void setPlayDate(const QDate& day) { m_playDate = day; }

    int direction() const { return m_direction; }
    int speed() const { return m_speed; }
    bool running() const { return m_direction != 0; }
    std::optional<QDate> playDate() const { return m_playDate; }
    quint64 generation() const { return m_generation; }

  signals:
    // The direction or the speed changed.
    void stateChanged();

  private:
    void step(quint64 generation);
    bool current(quint64 generation) const { return m_direction != 0 && generation == m_generation; }

    DayLoader m_loader;
    Scheduler m_schedule;
    std::function<qint64()> m_nowMs;
    std::function<QDate()> m_today;
    int m_direction = 0;
    int m_speed = 1;
    quint64 m_generation = 0;
    std::optional<QDate> m_playDate;
    QDate m_latest; // fixed when a loop starts
};

} // namespace timeline

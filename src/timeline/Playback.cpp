/*
 * Runs the day loop: play() raises the generation and calls step(), which hands the day to the
 * loader. When the loader reports done, the rest of the day's budget is waited out through the
 * scheduler, the date moves by the direction and step() runs again. Each callback checks a
 * QPointer and the generation, so destruction, stop() or a newer play() ends a loop at its next
 * check.
 */
#include "timeline/Playback.h"

#include "timeline/Periods.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace timeline {

Playback::Playback(DayLoader loader, QObject* parent) : QObject(parent), m_loader(std::move(loader))
{
    // Shared so the clock stays alive inside the stored lambda after the constructor returns.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_nowMs = [clock] { return clock->elapsed(); };
    m_today = [] { return QDate::currentDate(); };
    m_schedule = [this](int ms, std::function<void()> then) {
        QTimer::singleShot(ms, this, std::move(then));
    };
}

void Playback::setClock(std::function<qint64()> nowMs, std::function<QDate()> today)
{
    m_nowMs = std::move(nowMs);
    m_today = std::move(today);
}

void Playback::setScheduler(Scheduler scheduler)
{
    m_schedule = std::move(scheduler);
}

void Playback::play(int direction)
{
    if (direction == 0) {
        stop();
        return;
    }
    const quint64 generation = ++m_generation;
    m_direction = direction > 0 ? 1 : -1;
    // An existing play date is kept, so play resumes where it stopped; the upper bound m_latest is
    // refreshed on each start.
    if (!m_playDate) m_playDate = m_today();
    m_latest = m_today();
    emit stateChanged();
    step(generation);
}

void Playback::stop()
{
    if (m_direction == 0) return;
    ++m_generation;
    m_direction = 0;
    emit stateChanged();
}

void Playback::setSpeed(int speed)
{
    const int next = std::clamp(speed, 1, 4);
    if (next == m_speed) return;
    m_speed = next;
    emit stateChanged();
}

void Playback::step(quint64 generation)
{
    if (!current(generation)) return;
    const QDate day = *m_playDate;
    if (day < QDate(TIMELINE_MIN_YEAR, 1, 1) || day > m_latest) {
        stop();
        return;
    }
    const qint64 started = m_nowMs();
    const int direction = m_direction;
    QPointer<Playback> self(this);
    m_loader(day, direction, [self, generation, started, direction] {
        if (!self || !self->current(generation)) return;
        // The speed is read for each day, so a change applies from the next one.
        const qint64 budget = PLAY_DAY_BUDGET_MS / self->m_speed;
        // Speed 2 gives a 500 ms budget: a day loaded in 350 ms waits 150 ms more, one taking 700
        // ms waits 0, stretching only itself.
        const qint64 wait = std::max<qint64>(0, budget - (self->m_nowMs() - started));
        self->m_schedule(int(wait), [self, generation, direction] {
            if (!self || !self->current(generation)) return;
            self->m_playDate = self->m_playDate->addDays(direction);
            self->step(generation);
        });
    });
}

} // namespace timeline

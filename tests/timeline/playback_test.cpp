#include "timeline/Playback.h"

#include "QtPrint.h"
#include <gtest/gtest.h>

#include <deque>

namespace {

// Playback driven by hand: days load when the test says so, waits are recorded and run on demand.
struct Driver
{
    Driver()
        : playback([this](const QDate& day, int direction, std::function<void()> done) {
              shown.push_back(day);
              directions.push_back(direction);
              pendingLoads.push_back(std::move(done));
          })
    {
        playback.setClock([this] { return nowMs; }, [] { return QDate(2024, 3, 10); });
        playback.setScheduler([this](int ms, std::function<void()> then) {
            waits.push_back(ms);
            pendingWaits.push_back(std::move(then));
        });
    }

    // The oldest day load finishes after `loadMs`; returns the wait the loop asked for next.
    int finishLoad(qint64 loadMs = 0)
    {
        nowMs += loadMs;
        auto done = std::move(pendingLoads.front());
        pendingLoads.pop_front();
        const std::size_t before = waits.size();
        done();
        return waits.size() > before ? waits.back() : -1;
    }
    void finishWait()
    {
        auto then = std::move(pendingWaits.front());
        pendingWaits.pop_front();
        then();
    }
    // Load and wait for each of `days` days in turn.
    void run(int days)
    {
        for (int i = 0; i < days && !pendingLoads.empty(); ++i) {
            finishLoad();
            if (!pendingWaits.empty()) finishWait();
        }
    }

    qint64 nowMs = 1000;
    timeline::Playback playback;
    std::vector<QDate> shown;
    std::vector<int> directions;
    std::vector<int> waits;
    std::deque<std::function<void()>> pendingLoads;
    std::deque<std::function<void()>> pendingWaits;
};

} // namespace

TEST(Playback, ForwardWithoutASelectionShowsTodayAndStops)
{
    Driver d;
    d.playback.play(1);
    ASSERT_EQ(d.shown, std::vector<QDate>{QDate(2024, 3, 10)});
    EXPECT_EQ(d.directions[0], 1);
    d.run(1);
    // The next day is after the bound fixed at the start.
    EXPECT_FALSE(d.playback.running());
    EXPECT_EQ(d.shown.size(), 1u);
    EXPECT_EQ(d.playback.playDate(), QDate(2024, 3, 11));
}

TEST(Playback, BackwardStopsAfterTheFirstOfJanuary1970)
{
    Driver d;
    d.playback.setPlayDate(QDate(1970, 1, 2));
    d.playback.play(-1);
    d.run(2);
    EXPECT_EQ(d.shown, (std::vector<QDate>{QDate(1970, 1, 2), QDate(1970, 1, 1)}));
    EXPECT_FALSE(d.playback.running());
}

TEST(Playback, TheDayBudgetFollowsTheSpeedAndASlowDayStretchesOnlyItself)
{
    Driver d;
    d.playback.setPlayDate(QDate(2024, 1, 1));
    d.playback.play(1);
    EXPECT_EQ(d.finishLoad(200), 800); // 1x: a second per day
    d.finishWait();
    d.playback.setSpeed(4); // applies from the day being loaded now
    EXPECT_EQ(d.finishLoad(100), 150);
    d.finishWait();
    // A 600 ms fetch at 4x: the next day follows at once.
    EXPECT_EQ(d.finishLoad(600), 0);
    d.finishWait();
    EXPECT_EQ(d.shown.back(), QDate(2024, 1, 4));
    EXPECT_EQ(d.playback.speed(), 4);
    d.playback.setSpeed(9);
    EXPECT_EQ(d.playback.speed(), 4);
}

TEST(Playback, ANewLoopSupersedesTheOldOneAndAStopEndsIt)
{
    Driver d;
    d.playback.setPlayDate(QDate(2024, 2, 1));
    d.playback.play(1);
    d.run(2); // 1 and 2 February shown; 3 February loading
    ASSERT_EQ(d.shown.back(), QDate(2024, 2, 3));

    // Reversing while the 3rd loads: the new loop shows the current day again, then goes back.
    const quint64 before = d.playback.generation();
    d.playback.play(-1);
    EXPECT_GT(d.playback.generation(), before);
    EXPECT_EQ(d.shown.back(), QDate(2024, 2, 3));
    // The superseded loop's load completes but schedules nothing more.
    EXPECT_EQ(d.finishLoad(), -1);
    d.run(1);
    EXPECT_EQ(d.shown.back(), QDate(2024, 2, 2));
    EXPECT_EQ(d.directions.back(), -1);

    // A stop during the wait: the loop ends and the day shown last stays the play date.
    d.finishLoad();
    d.playback.stop();
    d.finishWait();
    EXPECT_FALSE(d.playback.running());
    EXPECT_EQ(d.playback.playDate(), QDate(2024, 2, 2));
    EXPECT_TRUE(d.pendingLoads.empty());

    // Play resumes by showing that day again.
    d.playback.play(1);
    EXPECT_EQ(d.shown.back(), QDate(2024, 2, 2));
    // Stopping twice is harmless.
    d.playback.stop();
    const quint64 stopped = d.playback.generation();
    d.playback.stop();
    EXPECT_EQ(d.playback.generation(), stopped);
}

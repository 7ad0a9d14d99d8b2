/*
 * Drives the start-up console with a clock the test sets by hand. Each step registers a pending
 * label, and ok or fail rewrites the oldest open line of that label. Notes and phase headers add
 * lines directly. The console stays in Logging until the data phase has nothing pending, a click
 * dismisses it, or a 20-second safety deadline passes. After it settles, it starts fading at 900
 * ms and is removed at 1600 ms, or at 200 and 500 ms with reduced motion.
 */
#include "ui/BootConsole.h"

#include <gtest/gtest.h>

using ui::BootConsole;
using Stage = BootConsole::Stage;

namespace {

// A console on a clock the test moves by hand.
struct ConsoleOnClock
{
    // The console is built while this reads 1000. Line stamps subtract that value, so a clock of
    // 2500 prints +1.50s. settledAt and nextDeadline report raw clock values.
    qint64 now = 1000;
    BootConsole console;
    // now is declared before console, so it is initialized before the console can call the lambda.
    explicit ConsoleOnClock(bool reduced = false) : console([this] { return now; }, reduced) {}
    void at(qint64 msSinceStart)
    {
        // Every step of time goes through advance(), which is where the stage moves on when a
        // deadline passes.
        now = 1000 + msSinceStart;
        console.advance();
    }
};

} // namespace

TEST(BootConsole, LinesCarryStampsPhasesAndResults)
{
    ConsoleOnClock c;
    c.console.phase("ui");
    c.at(1500);
    c.console.step("renderer + scene");
    c.at(2250);
    c.console.step("coastlines");
    c.console.note("noaa volcanoes + historical m6.5+ · baked in");
    c.console.ok("coastlines", "126 rings");
    c.console.fail("renderer + scene");
    // This label was never registered as a step, so the result writes no line.
    c.console.ok("never registered");

    const QStringList lines = c.console.lineTexts();
    // There are four lines, not six: ok and fail rewrite the step lines they close, and the stray
    // ok adds none.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "— ui —");
    // A result keeps the stamp of its step. The fail comes at +2.25s, but the line still reads
    // +1.50s.
    EXPECT_EQ(lines[1], "[+1.50s] renderer + scene  ··· fail");
    EXPECT_EQ(lines[2], "[+2.25s] coastlines  ··· ok · 126 rings");
    EXPECT_EQ(lines[3], "[+2.25s] noaa volcanoes + historical m6.5+ · baked in");
    EXPECT_EQ(c.console.pending(), 0);
    // Nothing is pending, but only an empty data phase settles the console, and this one never
    // opened.
    EXPECT_EQ(c.console.stage(), Stage::Logging) << "no settling before the data phase";

    // Row 1 is the renderer step. The roles tell a view that it failed and is no longer in flight.
    const QModelIndex failed = c.console.index(1);
    EXPECT_TRUE(c.console.data(failed, BootConsole::FailedRole).toBool());
    EXPECT_FALSE(c.console.data(failed, BootConsole::InFlightRole).toBool());
}

TEST(BootConsole, SettlesWhenTheDataPhaseEmpties)
{
    ConsoleOnClock c;
    c.console.phase("ui");
    c.console.step("coastlines");
    c.console.phase("data"); // the coastline step no longer holds the console open
    c.console.step("usgs feed · all_week");
    c.console.step("emsc euro-med");
    c.at(400);
    c.console.ok("usgs feed · all_week", "812 events");
    EXPECT_EQ(c.console.stage(), Stage::Logging);

    // A late ui-phase result still writes its line while the console is showing.
    c.console.ok("coastlines", "126 rings");
    EXPECT_TRUE(c.console.lineTexts()[1].endsWith("··· ok · 126 rings"));
    EXPECT_EQ(c.console.stage(), Stage::Logging);

    c.at(600);
    c.console.fail("emsc euro-med");
    EXPECT_EQ(c.console.stage(), Stage::Done);
    // The settle time is on the raw clock: 1000 at the start plus 600.
    EXPECT_EQ(c.console.settledAt(), 1600);

    const QStringList before = c.console.lineTexts();
    c.console.step("late step");
    c.console.note("late note");
    c.console.phase("again");
    // After settling, step, note and phase all write nothing.
    EXPECT_EQ(c.console.lineTexts(), before) << "a settled console writes nothing";

    // The Done stage lasts 900 ms from the settle time, and at exactly 900 the fade begins.
    c.at(600 + 899);
    EXPECT_EQ(c.console.stage(), Stage::Done);
    c.at(600 + 900);
    EXPECT_EQ(c.console.stage(), Stage::Fading);
    c.at(600 + 1599);
    EXPECT_EQ(c.console.stage(), Stage::Fading);
    c.at(600 + 1600);
    EXPECT_EQ(c.console.stage(), Stage::Removed);
    // Removed is the end, so no deadline is left to wait for.
    EXPECT_FALSE(c.console.nextDeadline());
}

TEST(BootConsole, ALabelPendingTwiceNeedsBothResultsAndFinishesItsLinesInOrder)
{
    // Another feed picked while the first one still loads registers the same steps again.
    ConsoleOnClock c;
    c.console.phase("data");
    c.console.step("emsc euro-med");
    c.console.step("emsc euro-med");
    // Each registration of a label counts on its own, so one result cannot close both.
    EXPECT_EQ(c.console.pending(), 2);
    c.console.ok("emsc euro-med", "3 events");
    EXPECT_EQ(c.console.pending(), 1);
    EXPECT_EQ(c.console.stage(), Stage::Logging) << "the second load is still running";
    c.console.fail("emsc euro-med");
    EXPECT_EQ(c.console.pending(), 0);
    EXPECT_EQ(c.console.stage(), Stage::Done);
    const QStringList lines = c.console.lineTexts();
    ASSERT_EQ(lines.size(), 3);
    // The first result goes to the first line of the label and the second to the next.
    EXPECT_TRUE(lines[1].endsWith("emsc euro-med  ··· ok · 3 events")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("emsc euro-med  ··· fail")) << lines[2].toStdString();
}

TEST(BootConsole, ClickSettlesAtOnceAndLaterLoadsAreSilent)
{
    ConsoleOnClock c;
    c.console.phase("ui");
    c.console.step("coastlines");
    c.at(300);
    // Dismissing settles the console even though coastlines is still pending.
    c.console.dismiss();
    EXPECT_EQ(c.console.stage(), Stage::Done);
    c.console.ok("coastlines", "126 rings");
    // A result after dismissal leaves the step line as it was, with no suffix.
    EXPECT_TRUE(c.console.lineTexts()[1].endsWith("coastlines"));
    // The fade times count from the dismissal at 300, not from the start.
    c.at(300 + 900);
    EXPECT_EQ(c.console.stage(), Stage::Fading);
    c.at(300 + 1600);
    EXPECT_EQ(c.console.stage(), Stage::Removed);
}

TEST(BootConsole, SafetyTimerDismissesHungStarts)
{
    ConsoleOnClock c;
    c.console.phase("ui");
    c.console.phase("data");
    c.console.step("usgs feed · all_week");
    // The safety deadline is 20 s after construction, given as a raw clock value.
    EXPECT_EQ(c.console.nextDeadline(), 1000 + 20000);
    c.at(19999);
    EXPECT_EQ(c.console.stage(), Stage::Logging);
    c.at(20000);
    // The deadline is inclusive: at exactly 20000 the console settles.
    EXPECT_EQ(c.console.stage(), Stage::Done);
    c.at(20000 + 1600);
    EXPECT_EQ(c.console.stage(), Stage::Removed);
}

TEST(BootConsole, ReducedMotionFadesSooner)
{
    // With reduced motion, a dismissal at time 0 starts the fade at 200 ms and removes the console
    // at 500 ms.
    ConsoleOnClock c(true);
    c.console.dismiss();
    c.at(199);
    EXPECT_EQ(c.console.stage(), Stage::Done);
    c.at(200);
    EXPECT_EQ(c.console.stage(), Stage::Fading);
    c.at(500);
    EXPECT_EQ(c.console.stage(), Stage::Removed);
}

TEST(BootConsole, KeepsAtMostSixtyLines)
{
    ConsoleOnClock c;
    c.console.phase("ui");
    c.console.step("held");
    for (int i = 0; i < 100; ++i)
        c.console.note(QString("note %1").arg(i));
    // The console gets 102 lines (the header, the step and 100 notes) and keeps the newest 60.
    // That leaves notes 40 through 99.
    EXPECT_EQ(c.console.rowCount(), BootConsole::MAX_LINES);
    EXPECT_TRUE(c.console.lineTexts().last().endsWith("note 99"));
    EXPECT_TRUE(c.console.lineTexts().first().endsWith("note 40"));
    // The step's line has scrolled away; its result is still counted.
    c.console.phase("data");
    c.console.step("last");
    // The step's line was dropped, but its pending count still stands, and this ok clears it so
    // the data phase can settle.
    c.console.ok("held");
    c.console.ok("last");
    EXPECT_EQ(c.console.stage(), Stage::Done);
    EXPECT_EQ(c.console.rowCount(), BootConsole::MAX_LINES);
}

#include "timeline/Periods.h"

#include "QtPrint.h"
#include <gtest/gtest.h>

using timeline::Period;
using timeline::WeekBox;

namespace {

QString spans(const std::vector<WeekBox>& boxes)
{
    QStringList out;
    for (const WeekBox& b : boxes)
        out << b.period.startIso() + "/" + b.period.endIso();
    return out.join(' ');
}

} // namespace

TEST(Periods, WeekBoxesStartOnTheFirstEighthFifteenthTwentySecondAndTwentyNinth)
{
    struct Case
    {
        int year, month0;
        const char* expected;
    };
    const Case cases[] = {
        // A 28-day February has four boxes.
        {2023, 1, "2023-02-01/2023-02-08 2023-02-08/2023-02-15 2023-02-15/2023-02-22 2023-02-22/2023-03-01"},
        // A leap February has a fifth box of one day.
        {2024, 1,
         "2024-02-01/2024-02-08 2024-02-08/2024-02-15 2024-02-15/2024-02-22 2024-02-22/2024-02-29 "
         "2024-02-29/2024-03-01"},
        // A 31-day month ends with days 29 to 31.
        {2024, 2,
         "2024-03-01/2024-03-08 2024-03-08/2024-03-15 2024-03-15/2024-03-22 2024-03-22/2024-03-29 "
         "2024-03-29/2024-04-01"},
        // December's last box ends on 1 January of the next year.
        {1999, 11,
         "1999-12-01/1999-12-08 1999-12-08/1999-12-15 1999-12-15/1999-12-22 1999-12-22/1999-12-29 "
         "1999-12-29/2000-01-01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spans(timeline::weekBoxesOfMonth(c.year, c.month0)), QString::fromLatin1(c.expected))
            << c.year << "-" << c.month0 + 1;

    const auto march = timeline::weekBoxesOfMonth(2024, 2);
    EXPECT_EQ(march.back().firstDay, 29);
    EXPECT_EQ(march.back().lastDay, 31);
    EXPECT_TRUE(timeline::weekBoxesOfMonth(2024, 12).empty());
}

TEST(Periods, MonthsYearsAndTrailingWindows)
{
    EXPECT_EQ(timeline::monthPeriod(2024, 11).startIso(), "2024-12-01");
    EXPECT_EQ(timeline::monthPeriod(2024, 11).endIso(), "2025-01-01");
    EXPECT_EQ(timeline::yearPeriod(1970).startIso(), "1970-01-01");
    EXPECT_EQ(timeline::yearPeriod(1970).endIso(), "1971-01-01");

    // Thirty calendar days including today, up to tomorrow.
    const Period last30 = timeline::trailingDays(QDate(2024, 3, 10), 30);
    EXPECT_EQ(last30.startIso(), "2024-02-10");
    EXPECT_EQ(last30.endIso(), "2024-03-11");
    EXPECT_EQ(last30.start.daysTo(last30.end), 30);
    EXPECT_EQ(timeline::trailingDays(QDate(2024, 3, 10), 1).startIso(), "2024-03-10");
}

TEST(Periods, WindowOverlapIsHalfOpen)
{
    const Period week{QDate(2024, 3, 8), QDate(2024, 3, 15)};
    const QDateTime midnight15 = QDate(2024, 3, 15).startOfDay();
    // A window starting exactly where the box ends does not touch it.
    EXPECT_FALSE(timeline::overlapsWindow(week, midnight15, midnight15.addDays(1)));
    EXPECT_TRUE(timeline::overlapsWindow(week, midnight15.addSecs(-1), midnight15.addDays(1)));
    // The last 24 hours at noon on the 15th overlap this box and the next.
    const QDateTime noon = midnight15.addSecs(12 * 3600);
    EXPECT_TRUE(timeline::overlapsWindow(week, noon.addDays(-1), noon));
    EXPECT_TRUE(timeline::overlapsWindow({QDate(2024, 3, 15), QDate(2024, 3, 22)}, noon.addDays(-1), noon));
    EXPECT_FALSE(timeline::overlapsWindow({QDate(2024, 3, 22), QDate(2024, 3, 29)}, noon.addDays(-1), noon));

    EXPECT_TRUE(timeline::containsDay(week, QDate(2024, 3, 8)));
    EXPECT_TRUE(timeline::containsDay(week, QDate(2024, 3, 14)));
    EXPECT_FALSE(timeline::containsDay(week, QDate(2024, 3, 15)));
}

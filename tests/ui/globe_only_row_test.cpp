/*
 * Checks that a globe-only setting row shows its pinned value on the flat map, disabled at 0.38
 * opacity, and shows the user's value on the globe, enabled at full opacity.
 */
#include "ui/GlobeOnlyRow.h"

#include "QtPrint.h"

#include <gtest/gtest.h>

using namespace ui;

TEST(GlobeOnlySettings, RowsShowThePinnedValueOnTheFlatMapAndTheUsersOnTheGlobe)
{
    const GlobeOnlyRow flat = globeOnlyRow(true, 0.35, ROT_SPEED_PINNED);
    EXPECT_EQ(flat.shownValue, 0);
    EXPECT_EQ(flat.label, "0.00");
    EXPECT_FALSE(flat.enabled);
    EXPECT_DOUBLE_EQ(flat.opacity, 0.38);
    EXPECT_EQ(globeOnlyRow(true, 0.1, BACK_DARKEN_PINNED).label, "1.00");

    const GlobeOnlyRow globe = globeOnlyRow(false, 0.35, ROT_SPEED_PINNED);
    EXPECT_EQ(globe.shownValue, 0.35);
    EXPECT_EQ(globe.label, "0.35");
    EXPECT_TRUE(globe.enabled);
    EXPECT_DOUBLE_EQ(globe.opacity, 1);
}

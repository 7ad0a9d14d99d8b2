/*
 * Tests the pure styling helpers the renderer uses: depth colours, magnitude radii, marker scaling
 * against camera distance, pulse timing, place-name shortening, tide readouts, tooltip placement
 * and the rolling trail of days. Each test feeds fixed inputs, including negative, NaN, infinite
 * and out-of-range ones, and checks exact or near outputs. Expectations are worked numbers, so a
 * change to a ramp, constant or clamp shows up here first.
 */
#include "render/DayTrail.h"
#include "render/PulseTiming.h"
#include "render/QuakeLabels.h"
#include "render/QuakeStyle.h"
#include "render/Tooltip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace render;

// The ramp has stops at 0, 70, 300 and 700 km and interpolates linearly between them. Depths past
// 700 keep the last stop. Negative depths, NaN and infinity all fall back to the shallow first
// stop, not the deep one.
TEST(DepthColor, RampStopsExamplesAndClamping)
{
    struct Case
    {
        double depthKm;
        Rgb8 expected;
    };
    // Worked example for 500 km: it is halfway between the 300 and 700 stops, so red is
    // (255+122)/2 = 188.5, rounded to 189; green is (59+31)/2 = 45; blue is (59+255)/2 = 157.
    const Case cases[] = {
        {0, {255, 224, 102}},
        {70, {255, 140, 66}},
        {300, {255, 59, 59}},
        {700, {122, 31, 255}},
        {10, {255, 212, 97}},
        {35, {255, 182, 84}},
        {150, {255, 112, 64}},
        {500, {189, 45, 157}}, // 188.5 rounds up
        {650, {139, 35, 231}},
        {701, {122, 31, 255}},
        {2000, {122, 31, 255}},
        {-2, {255, 224, 102}},
        {std::numeric_limits<double>::quiet_NaN(), {255, 224, 102}},
        {std::numeric_limits<double>::infinity(), {255, 224, 102}},
    };
    for (const Case& c : cases) {
        const Rgb8 got = depthColor8(c.depthKm);
        EXPECT_EQ(got, c.expected) << c.depthKm << " km gave " << got.r << "," << got.g << "," << got.b;
    }
    // The hex form is lowercase #rrggbb of the same bytes, so 70 km gives 255,140,66 as ff,8c,42.
    EXPECT_EQ(depthColorHex(70), "#ff8c42");
    // The float colour is each byte divided by 255; y() is the green channel, 59 at the 300 km
    // stop.
    EXPECT_NEAR(depthColor(300).y(), 59 / 255.0f, 1e-6);
}

// Magnitudes at or below zero, and NaN, all get the M0 radius 0.015. For M5 the radius is (0.03 +
// 5^1.4 * 0.018) * 0.5 ≈ (0.03 + 9.518 * 0.018) * 0.5 ≈ 0.1007. Larger magnitudes must keep
// growing.
TEST(MagRadius, MissingAndNegativeMagnitudesGetTheM0Radius)
{
    EXPECT_FLOAT_EQ(magRadius(0), 0.015f);
    EXPECT_FLOAT_EQ(magRadius(-1.2), 0.015f);
    EXPECT_FLOAT_EQ(magRadius(std::numeric_limits<double>::quiet_NaN()), 0.015f);
    EXPECT_NEAR(magRadius(5), (0.03 + std::pow(5.0, 1.4) * 0.018) * 0.5, 1e-7);
    EXPECT_GT(magRadius(7), magRadius(6));
}

// With a camera, the marker scale is the notch size times distance / baseMinDistance, with
// distance held between minDistance and maxDistance. Notch 3 gives 0.3 at the base distance, so
// markers keep the same on-screen size while zooming.
TEST(VisualScale, HoldsOnScreenSizeBetweenTheRails)
{
    constexpr double BASE = 5.3924;
    VisualScaleParams p;
    setQuakeSizeNotch(p.size, 3);
    p.hasCamera = true;
    p.baseMinDistance = BASE;
    p.minDistance = BASE;
    p.maxDistance = 40;
    struct Case
    {
        double distance;
        double expected;
    };
    // A distance of 2 is held up to BASE, giving 0.3. A distance of 100 is held down to 40, giving
    // 0.3 * 40 / 5.3924 ≈ 2.225.
    for (const Case c : {Case{BASE, 0.3}, Case{2 * BASE, 0.6}, Case{2, 0.3} /* below the minimum rail */,
                         Case{100, 0.3 * 40 / BASE} /* beyond the maximum */}) {
        p.cameraDistance = c.distance;
        EXPECT_NEAR(computeQuakeVisualScale(p), c.expected, 1e-9) << c.distance;
    }

    // With Auto off the notch size is used as is, so twice the base distance still gives 0.3, not
    // 0.6.
    p.cameraDistance = 2 * BASE;
    setQuakeSizeAuto(p.size, false);
    EXPECT_NEAR(computeQuakeVisualScale(p), 0.3, 1e-12);

    // In XR the distance rule does not apply even with Auto on; only the fixed XR factor is
    // applied to the notch size.
    p.inXr = true; // whatever "Auto" says
    setQuakeSizeAuto(p.size, true);
    EXPECT_NEAR(computeQuakeVisualScale(p), 0.3 * XR_MARKER_SCALE, 1e-12);

    // With no camera only the notch size counts: notch 10 gives 1.0. setQuakeSizeNotch clamps to
    // 1..10 and returns the value it stored, so 42 becomes 10 and 0 becomes 1.
    p = {};
    setQuakeSizeNotch(p.size, 10);
    EXPECT_NEAR(computeQuakeVisualScale(p), 1.0, 1e-12) << "no camera yet: the plain size";
    EXPECT_EQ(setQuakeSizeNotch(p.size, 42), 10);
    EXPECT_EQ(setQuakeSizeNotch(p.size, 0), 1);
}

// The travel share grows with depth from 0.15 at the surface to 0.55 at 700 km. It is not linear
// in between: 10 km already gives 0.198. It is clamped at both ends, so 5000 km gives 0.55 and −3
// km gives 0.15.
TEST(PulseTiming, TravelShareAndSpark)
{
    struct Case
    {
        double depthKm, share;
    };
    for (const Case c : {Case{0, 0.15}, Case{10, 0.198}, Case{70, 0.277}, Case{300, 0.412}, Case{700, 0.55},
                         Case{5000, 0.55}, Case{-3, 0.15}})
        EXPECT_NEAR(pulseTravelShare(c.depthKm), c.share, 0.001) << c.depthKm;

    // The spark lives in the first PULSE_SPARK_SHARE of the travel time. It is 0 at the start,
    // peaks at 1 at the attack point, falls to 0.25 at 56% of the window and is 0 from the end of
    // the window onward.
    const double travel = 0.4, window = travel * PULSE_SPARK_SHARE;
    EXPECT_DOUBLE_EQ(pulseSpark(0, travel), 0);
    EXPECT_NEAR(pulseSpark(window * PULSE_SPARK_ATTACK, travel), 1.0, 1e-9);
    EXPECT_NEAR(pulseSpark(window * 0.56, travel), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(pulseSpark(window, travel), 0);
    EXPECT_DOUBLE_EQ(pulseSpark(0.9, travel), 0);

    // The felt radius grows about 4.6-fold per two magnitudes: 20 km at M3, 91.2 km at M5, 416.9
    // km at M7.
    EXPECT_NEAR(feltRadiusKm(3), 20.0, 0.5);
    EXPECT_NEAR(feltRadiusKm(5), 91.2, 0.5);
    EXPECT_NEAR(feltRadiusKm(7), 416.9, 0.5);
    // The phase offset repeats every 5227 units. Three whole periods plus 2613 gives 2613/5227,
    // and a negative input still maps into the non-negative range.
    EXPECT_DOUBLE_EQ(pulsePhaseOffset(5227 * 3 + 5227 / 2), double(5227 / 2) / 5227);
    EXPECT_GE(pulsePhaseOffset(-1), 0.0);
}

// The name after the word "of" is kept, matched case-insensitively and only as a whole word. The
// text is trimmed. An empty place gives the caller's fallback text. A trailing "of" with nothing
// after it leaves the place unchanged.
TEST(ShortPlace, NamesThePlaceAfterOfAndCutsLongNames)
{
    const QString unknown = QStringLiteral("Unknown location");
    struct Case
    {
        const char* place;
        const char* expected;
    };
    const Case cases[] = {
        {"Gulf of California", "California"},
        {"12 km NNE of Ridgecrest, CA", "Ridgecrest, CA"},
        {"5 km W OF Volcano, Hawaii", "Volcano, Hawaii"},
        {"Southern East Pacific Rise", "Southern East Pacific Rise"},
        {"Sea of Okhotsk", "Okhotsk"},
        {"Chinese Proof Range", "Chinese Proof Range"}, // "of" inside a word is not the word
        {"  Fiji region ", "Fiji region"},
        {"", "Unknown location"},
        {"South Sandwich Islands and region beyond",
         "South Sandwich Islands and\u2026"}, // no space before "…"
        {"Isle of", "Isle of"},               // "of" without anything after it
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortPlace(QString::fromUtf8(c.place), unknown), QString::fromUtf8(c.expected)) << c.place;
    // Forty characters are cut to the first 27 plus an ellipsis. In the "South Sandwich" case
    // those 27 characters end in a space, which is dropped before the ellipsis.
    const QString forty = QStringLiteral("Abcdefghij Abcdefghij Abcdefghij Abcdefg");
    ASSERT_EQ(forty.size(), 40);
    EXPECT_EQ(shortPlace(forty, unknown), forty.left(27) + QChar(0x2026));
}

// tideAt takes a millisecond timestamp. At a new-moon instant the phase index is 0, illumination
// is near 0 and the level is near 0.93, the strong band. At a first-quarter instant the index is
// 2, illumination is about half and the level is about 0.18, the weak band.
TEST(Tide, NewMoonAndFirstQuarterOfJanuary2024)
{
    const Tide newMoon = tideAt(1'704'974'220'000); // 2024-01-11 11:57 UTC
    EXPECT_EQ(newMoon.phaseIndex, 0);
    EXPECT_NEAR(newMoon.illum, 0.0, 0.005);
    EXPECT_NEAR(newMoon.level, 0.93, 0.02);
    EXPECT_EQ(tideBandKey(newMoon.level), "tide_strong");

    const Tide quarter = tideAt(1'705'549'920'000); // 2024-01-18 03:52 UTC
    EXPECT_EQ(quarter.phaseIndex, 2);
    EXPECT_NEAR(quarter.illum, 0.5, 0.02);
    EXPECT_NEAR(quarter.level, 0.18, 0.02);
    EXPECT_EQ(tideBandKey(quarter.level), "tide_weak");

    // Without a time the tide block is empty. With one, it names the phase with the illumination
    // as a whole percent and the band word.
    EXPECT_TRUE(tideHtmlFor(std::nullopt, {}).isEmpty());
    const QString block = tideHtmlFor(1'705'549'920'000, {});
    EXPECT_TRUE(block.contains("First quarter (50%)")) << block.toStdString();
    EXPECT_TRUE(block.contains("weak"));
}

// The tip sits 16 px right of and below the cursor, and flips to the other side when it would
// cross the window. A tip too wide for either side is pinned 10 px from the left edge, while its y
// still follows the usual 16 px offset: 50 + 16 = 66.
TEST(TooltipPlacement, StaysTenPixelsOffTheEdges)
{
    const QSizeF window(800, 600), tip(200, 80);
    EXPECT_EQ(positionTooltipWithin({100, 100}, tip, window), QPointF(116, 116));
    EXPECT_EQ(positionTooltipWithin({780, 590}, tip, window), QPointF(780 - 200 - 16, 590 - 80 - 16));
    EXPECT_EQ(positionTooltipWithin({150, 50}, QSizeF(790, 80), window), QPointF(10, 66))
        << "too wide for either side";
}

// The trail keeps seven days by default, so after days 1..9 it holds days 3..9, oldest at the
// front.
TEST(DayTrail, KeepsTheNewestDaysAndConcatenatesOldestFirst)
{
    DayTrail trail;
    for (int day = 1; day <= 9; ++day) {
        quakes::QuakeRecord r;
        r.setId(QString::number(day));
        pushDayToTrail(trail, QStringLiteral("2024-01-%1").arg(day, 2, 10, QLatin1Char('0')),
                       quakes::makeFeatureList({r}));
    }
    ASSERT_EQ(trail.dayHistory.size(), 7u);
    EXPECT_EQ(trail.dayHistory.front().date, "2024-01-03");

    // Shrinking to 3 drops the oldest days, leaving 7, 8 and 9, and concatenation lists their
    // events oldest first.
    EXPECT_TRUE(setDayTrailLength(trail, 3));
    ASSERT_EQ(trail.dayHistory.size(), 3u);
    const quakes::FeatureList all = concatenateTrail(trail);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].id(), "7");
    EXPECT_EQ((*all)[2].id(), "9");

    // A null list still takes a day slot. That pushes day 7 out of the 3-day trail and leaves two
    // events.
    pushDayToTrail(trail, "2024-01-10", nullptr); // a day without a list holds no events
    EXPECT_EQ(concatenateTrail(trail)->size(), 2u);
    // After a reset, an out-of-range length is refused (false) and the length is left at
    // DAY_TRAIL_LENGTH_MAX.
    resetDayTrail(trail);
    EXPECT_FALSE(setDayTrailLength(trail, 500));
    EXPECT_EQ(trail.dayTrailLength, DAY_TRAIL_LENGTH_MAX);
}

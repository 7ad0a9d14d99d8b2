// The rig, the request ladder, frame rate and resolution, and the page settings given back.
#include "xr/FrameRate.h"
#include "xr/HeadsetRig.h"
#include "xr/PageSettings.h"
#include "xr/SessionRequest.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace xr;

TEST(HeadsetRig, PlacesTheGlobeAMetreAheadAtHomeSizeFacingTheViewer)
{
    RigState rig;
    rig.scale = 30;
    putInFront(rig, QVector3D(0.5f, 1.6f, 0), QVector3D(1, 0, 0));
    EXPECT_DOUBLE_EQ(rig.scale, SCALE_HOME);
    EXPECT_NEAR(rig.globeAt.x(), 1.5, 1e-6);
    EXPECT_NEAR(rig.globeAt.y(), 1.6, 1e-6);
    // The group faces back towards the head (-x), a quarter turn from +z.
    EXPECT_NEAR(rig.facing, -M_PI / 2, 1e-6);
    EXPECT_TRUE(rig.placed);

    // Looking at the floor: never lower than half a metre.
    putInFront(rig, QVector3D(0, 1.0f, 0), QVector3D(0, -1, 0));
    EXPECT_NEAR(rig.globeAt.y(), MIN_GLOBE_HEIGHT, 1e-6);
}

TEST(HeadsetRig, TheGlobeSitsAtTheSceneOriginAndIsSeenAtItsRoomPlace)
{
    RigState rig;
    const RigLayout layout = placeRig(rig);
    EXPECT_FLOAT_EQ(layout.rigScale, 15);
    // The room point GLOBE_AT maps to the scene origin, and a metre to 15 scene units.
    EXPECT_NEAR((roomToScene(rig, rig.globeAt)).length(), 0, 1e-6);
    EXPECT_NEAR(roomToScene(rig, rig.globeAt + QVector3D(1, 0, 0)).x(), 15, 1e-5);
    EXPECT_NEAR((layout.rigPosition + rig.globeAt * 15).length(), 0, 1e-5);
    EXPECT_NEAR((sceneToRoom(rig, QVector3D(3, 0, 0)) - rig.globeAt).x(), 0.2, 1e-6);
    // The legend and bars sit below the globe, in front of its lower edge.
    const double r = 5.0 / 15;
    EXPECT_NEAR(layout.legendAt.y(), rig.globeAt.y() - 0.85 * r - 0.09, 1e-5);
    EXPECT_NEAR(layout.legendAt.z(), rig.globeAt.z() + 0.6 * r + 0.05, 1e-5);
    EXPECT_GT(placeRig(rig, true).timeBarAt.y(), layout.timeBarAt.y());
}

TEST(HeadsetRig, ScaleStaysWithinItsLimitsAndReportsTheGrowth)
{
    RigState rig;
    EXPECT_NEAR(setScale(rig, 10), 5.0 / 10 - 5.0 / 15, 1e-9);
    EXPECT_DOUBLE_EQ(rig.scale, 10);
    setScale(rig, 1);
    EXPECT_DOUBLE_EQ(rig.scale, SCALE_MIN);
    setScale(rig, 1000);
    EXPECT_DOUBLE_EQ(rig.scale, SCALE_MAX);
}

TEST(SessionRequest, FallsThroughTheLadderAsFeaturesAreRefused)
{
    struct Case
    {
        const char* name;
        Offer offer;
        int set; // 0-based
    };
    const std::vector<std::string> all{"XR_KHR_opengl_enable", "XR_EXT_hand_tracking",
                                       "XR_MSFT_spatial_anchor"};
    const Case cases[] = {
        // Hit testing has no OpenXR counterpart: the first two sets are refused today.
        {"everything offered", {all, true, true, true}, 2},
        {"hand tracking extension refused", {{"XR_KHR_opengl_enable"}, true, true, true}, 3},
        {"hand tracking extension but no tracked hands", {all, false, true, true}, 3},
        {"no floor-level space", {all, true, true, false}, 3},
        {"nothing", {{}, false, false, false}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseFeatureSet(c.offer), c.set) << c.name;
    EXPECT_TRUE(featureLadder()[3].empty());
    EXPECT_EQ(featureLadder()[0].size(), 5u);
}

TEST(SessionRequest, ModesAndFloorSpaces)
{
    // AR needs a blend that shows the room; it is asked before VR.
    EXPECT_EQ(chooseMode({1, 2, 3}), Mode::Ar);
    EXPECT_EQ(chooseMode({2}), Mode::Ar);
    EXPECT_EQ(chooseMode({1}), Mode::Vr);
    EXPECT_EQ(chooseMode({}), std::nullopt);
    EXPECT_EQ(blendModeFor(Mode::Ar, {1, 2, 3}), 3);
    EXPECT_EQ(blendModeFor(Mode::Ar, {1, 2}), 2);
    EXPECT_EQ(blendModeFor(Mode::Vr, {1, 2, 3}), 1);
    EXPECT_EQ(chooseFloorSpace(true, true), FloorSpace::Stage);
    EXPECT_EQ(chooseFloorSpace(false, true), FloorSpace::LocalFloor);
    EXPECT_EQ(chooseFloorSpace(false, false), FloorSpace::LocalWithOffset);
}

TEST(FrameRate, StoredScaleOnlyWithinItsRange)
{
    EXPECT_DOUBLE_EQ(fbScaleFromStore(std::nullopt), 1.2);
    EXPECT_DOUBLE_EQ(fbScaleFromStore(QStringLiteral("1")), 1.0);
    EXPECT_DOUBLE_EQ(fbScaleFromStore(QStringLiteral("1.5")), 1.5);
    EXPECT_DOUBLE_EQ(fbScaleFromStore(QStringLiteral("2")), 1.2);
    EXPECT_DOUBLE_EQ(fbScaleFromStore(QStringLiteral("0.9")), 1.2);
    EXPECT_DOUBLE_EQ(fbScaleFromStore(QStringLiteral("fast")), 1.2);
}

namespace {
// Runs `seconds` of frames at `fps` from time t; returns the actions asked for.
std::vector<FrameRateAction> run(FrameRateState& s, double& t, double fps, double seconds, float target)
{
    std::vector<FrameRateAction> actions;
    const int frames = int(std::lround(fps * seconds));
    for (int i = 0; i < frames; ++i) {
        t += 1000.0 / fps;
        const FrameRateAction a = frameRateTick(s, t, target);
        if (a.requestRate || a.storeFbScaleOne) actions.push_back(a);
    }
    return actions;
}
float target(const FrameRateState& s)
{
    return s.rates[std::size_t(s.rateIndex)];
}
} // namespace

TEST(FrameRate, StepsDownAfterTwoSlowWindowsThenDropsTheResolution)
{
    FrameRateState s;
    double t = 0;
    // Rates outside 72..90 are not used; the highest is asked for.
    const FrameRateAction first = startFrameRate(s, {60, 90, 72, 80, 120}, t, 72);
    ASSERT_TRUE(first.requestRate);
    EXPECT_FLOAT_EQ(*first.requestRate, 90);
    EXPECT_EQ(s.rates, (std::vector<float>{72, 80, 90}));

    // Fast enough (at least 0.88 x 90 = 79.2): nothing changes.
    EXPECT_TRUE(run(s, t, 85, 12, target(s)).empty());
    // One slow window, then a good one: the count starts again.
    EXPECT_TRUE(run(s, t, 60, 4, target(s)).empty());
    EXPECT_TRUE(run(s, t, 90, 4, target(s)).empty());
    // Two slow windows in a row: one step down.
    auto actions = run(s, t, 60, 8.1, target(s));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_FLOAT_EQ(*actions[0].requestRate, 80);
    actions = run(s, t, 50, 8.1, target(s));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_FLOAT_EQ(*actions[0].requestRate, 72);
    // Nothing lower: the frame-buffer scale falls to 1 and is stored, once.
    actions = run(s, t, 40, 16.2, target(s));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].storeFbScaleOne);
    EXPECT_DOUBLE_EQ(s.fbScale, 1.0);
}

TEST(FrameRate, FixedRatesStillMeasure)
{
    FrameRateState s;
    s.fbScale = 1.5;
    double t = 0;
    EXPECT_FALSE(startFrameRate(s, {}, t, 0).requestRate);
    EXPECT_EQ(s.rateIndex, -1);
    const auto actions = run(s, t, 30, 8.1, 60);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].storeFbScaleOne);
}

TEST(PageSettings, EnteringAndLeavingGiveBackWhatWasNotChangedInTheHeadset)
{
    const PageSettings before{0.1, QStringLiteral("all_week"), false, 0.2, 360, 60, true};
    const PageSettings inHeadset = applyHeadsetDefaults(before);
    EXPECT_EQ(inHeadset.feed, QStringLiteral("2.5_day"));
    EXPECT_TRUE(inHeadset.exaggerated);
    EXPECT_DOUBLE_EQ(inHeadset.earthTex, 0.4);
    EXPECT_DOUBLE_EQ(inHeadset.backDarken, 0.4);
    EXPECT_FALSE(inHeadset.volcanoes);
    EXPECT_EQ(inHeadset.trailMax, 30);
    EXPECT_EQ(inHeadset.trailValue, 30);

    // Untouched in the headset: everything comes back.
    const PageSettings after = restorePageSettings(before, inHeadset);
    EXPECT_EQ(after.feed, QStringLiteral("all_week"));
    EXPECT_FALSE(after.exaggerated);
    EXPECT_DOUBLE_EQ(after.earthTex, 0.2);
    EXPECT_DOUBLE_EQ(after.backDarken, 0.1);
    EXPECT_TRUE(after.volcanoes);
    EXPECT_EQ(after.trailMax, 360);
    EXPECT_EQ(after.trailValue, 60);

    // A feed and a range picked in the headset stay.
    PageSettings changed = inHeadset;
    changed.feed = QStringLiteral("4.5_week");
    changed.trailValue = 12;
    const PageSettings kept = restorePageSettings(before, changed);
    EXPECT_EQ(kept.feed, QStringLiteral("4.5_week"));
    EXPECT_EQ(kept.trailValue, 12);

    // A short range is not touched at all.
    PageSettings shortRange = before;
    shortRange.trailValue = 7;
    EXPECT_EQ(applyHeadsetDefaults(shortRange).trailValue, 7);
    EXPECT_EQ(restorePageSettings(shortRange, applyHeadsetDefaults(shortRange)).trailValue, 7);
}

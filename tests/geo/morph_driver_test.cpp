/*
 * Exercises the flat-map morph driver. setProjectionMode sets a target and marks the state dirty.
 * Each updateFlatMorph tick moves flatMorph toward that target, rewrites the registered geometry,
 * calls the four hooks in a fixed order and returns scene values; a settled tick returns nothing.
 * The fixture registers a two-point line whose sphere and flat positions differ only in the first
 * x (5 to 0), so firstX gives 5 - 5 * eased morph. The tests cover dormant entries, reversing a
 * running morph, the held zoom fraction, reduced motion, the unroll rotation and the globe-only
 * setting curves.
 */
#include "geo/MorphDriver.h"
#include "gfx/Geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace geo;

namespace {

// One frame at 60 Hz, the default step for tick.
constexpr double TICK = 1.0 / 60;

// One line segment registered sphere -> flat, and a record of the hooks' calls.
struct Fixture
{
    MorphState state;
    MorphRegistry registry;
    gfx::GeometryPtr line = std::make_shared<gfx::Geometry>();
    MorphEntryPtr entry;
    std::vector<std::string> calls;
    // One entry per applyZoomRails call, so a test can check that the held fraction stays fixed
    // for the whole morph.
    std::vector<std::optional<double>> heldFractions;
    MorphHooks hooks;

    Fixture()
    {
        line->setAttribute("position", {5, 0, 0, 0, 5, 0}, 3);
        entry = registerMorph(registry, line, {5, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 5, 0}, 0.0);
        hooks.updateMarkers = [this](double) { calls.push_back("markers"); };
        hooks.setLineMaterialMorph = [this](double) { calls.push_back("lines"); };
        hooks.updateCoreVisuals = [this](double) { calls.push_back("core"); };
        hooks.applyZoomRails = [this](double, std::optional<double> held) {
            calls.push_back("rails");
            heldFractions.push_back(held);
        };
    }

    std::optional<MorphVisuals> tick(double dt = TICK, bool reduced = false)
    {
        // The last argument is the globe opacity, which scales the prism opacity: 0.8 * 0.55 at
        // full morph.
        return updateFlatMorph(state, registry, dt, reduced, hooks, 0.8);
    }

    float firstX() const { return line->attribute("position")->data[0]; }
};

} // namespace

TEST(MorphDriver, FirstTickSyncsTheSceneThenASettledTickDoesNothing)
{
    Fixture f;
    // A zero step moves nothing, but a fresh state starts dirty, so the scene is still synced
    // once, with the hooks in the recorded order.
    const auto first = f.tick(0);
    ASSERT_TRUE(first.has_value()) << "dirty at start";
    EXPECT_EQ(f.calls, (std::vector<std::string>{"markers", "lines", "core", "rails"}));
    EXPECT_DOUBLE_EQ(first->atmosphereOpacity, 0.175);
    EXPECT_TRUE(first->atmosphereVisible);
    EXPECT_FALSE(first->prismVisible);
    EXPECT_FALSE(first->edgesVisible);

    f.calls.clear();
    // The upload revision is kept to prove that a settled tick leaves the geometry alone.
    const auto revision = f.line->attribute("position")->revision;
    EXPECT_FALSE(f.tick().has_value());
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.line->attribute("position")->revision, revision) << "nothing re-uploaded";
}

TEST(MorphDriver, SceneValuesFollowTheEasedMorph)
{
    struct Case
    {
        double raw, atmosphere;
        bool atmosphereVisible, prismVisible;
        double prismOpacity, edgesOpacity;
    };
    // Globe opacity 0.8; the eased value of 0.5 is 0.5, of 0.99 is 0.999702.
    const Case cases[] = {
        {0.5, 0.175 * 0.25, true, true, 0.8 * 0.55 * 0.5, 0.35 * 0.5},
        {0.99, 0.175 * (1 - 0.999702) * (1 - 0.999702), false, true, 0.8 * 0.55 * 0.999702, 0.35 * 0.999702},
        {1.0, 0.0, false, true, 0.8 * 0.55, 0.35},
    };
    for (const Case& c : cases) {
        Fixture f;
        // With flatMorph already at its target the morph stays still, so each case reads the
        // values at a fixed point. Atmosphere opacity is 0.175 * (1 - eased)^2, for example 0.175
        // * 0.25 at 0.5.
        f.state.flatMorph = f.state.flatMorphTarget = c.raw;
        const auto v = f.tick();
        ASSERT_TRUE(v.has_value());
        EXPECT_NEAR(v->atmosphereOpacity, c.atmosphere, 1e-6) << c.raw;
        EXPECT_EQ(v->atmosphereVisible, c.atmosphereVisible) << c.raw;
        EXPECT_EQ(v->prismVisible, c.prismVisible) << c.raw;
        EXPECT_EQ(v->edgesVisible, c.prismVisible) << c.raw;
        EXPECT_NEAR(v->prismOpacity, c.prismOpacity, 1e-5) << c.raw;
        EXPECT_NEAR(v->edgesOpacity, c.edgesOpacity, 1e-5) << c.raw;
        EXPECT_NEAR(f.firstX(), 5 - 5 * v->easedMorph, 1e-5) << c.raw;
    }
}

TEST(MorphDriver, DormantEntriesAreSkippedAndBroughtUpToDateWhenShown)
{
    Fixture f;
    f.entry->dormant = true;
    // The state moves to eased 0.5 after 0.45 s, but the dormant entry is not rewritten.
    setProjectionMode(f.state, true, 0.5, QQuaternion());
    f.tick(0.45);
    EXPECT_FLOAT_EQ(f.firstX(), 5) << "a hidden level stays where it was";
    f.entry->dormant = false;
    // applyMorphTo brings the newly shown entry to the current eased value, 0.5, so x goes from 5
    // to 2.5.
    applyMorphTo(*f.entry, easedMorph(f.state));
    EXPECT_FLOAT_EQ(f.firstX(), 2.5f);
}

TEST(MorphDriver, ReversingARunningMorphContinuesFromWhereItIs)
{
    Fixture f;
    ASSERT_TRUE(setProjectionMode(f.state, true, 0.3, QQuaternion()).changed);
    // In these tests the morph moves 0.1 per 0.09 s, so 0.45 s reaches exactly half way.
    f.tick(0.45);
    EXPECT_NEAR(f.state.flatMorph, 0.5, 1e-12);

    const ProjectionChange back = setProjectionMode(f.state, false, 0.3, QQuaternion());
    EXPECT_TRUE(back.changed);
    EXPECT_FALSE(back.globeFlightTo.has_value()) << "rolling back turns nothing";
    EXPECT_NEAR(f.state.flatMorph, 0.5, 1e-12) << "no jump at the switch";
    f.tick(0.09);
    // After the switch the morph runs back at the same rate, from 0.5 rather than from 1: 0.09 s
    // takes off 0.1.
    EXPECT_NEAR(f.state.flatMorph, 0.4, 1e-12);
    // Ten more 0.1 s steps more than cover the remaining 0.4, which shows that the value stops at
    // exactly 0.
    for (int i = 0; i < 10; ++i)
        f.tick(0.1);
    EXPECT_EQ(f.state.flatMorph, 0.0);
    EXPECT_FLOAT_EQ(f.firstX(), 5);
}

TEST(MorphDriver, ZoomFractionIsHeldUntilTheMorphArrives)
{
    Fixture f;
    f.tick(0);
    f.heldFractions.clear();
    setProjectionMode(f.state, true, 0.25, QQuaternion());
    int ticks = 0;
    // The tick cap stops the loop if the morph never settles; a full run takes at least nine 0.1 s
    // steps.
    while (f.state.moving() && ticks < 100) {
        f.tick(0.1);
        ++ticks;
    }
    EXPECT_GE(ticks, 9);
    // There is one rails call per tick, and each one carries the 0.25 passed to setProjectionMode.
    ASSERT_EQ(f.heldFractions.size(), size_t(ticks));
    for (const auto& held : f.heldFractions)
        EXPECT_EQ(held, std::optional<double>(0.25));
    EXPECT_FALSE(f.state.morphZoomFraction.has_value()) << "released on arrival";
}

TEST(MorphDriver, ReducedMotionCompletesInOneTick)
{
    Fixture f;
    // With reduced motion the morph jumps to its target and releases the zoom hold in the same
    // tick.
    setProjectionMode(f.state, true, 0, QQuaternion());
    const auto v = f.tick(TICK, true);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(f.state.flatMorph, 1.0);
    EXPECT_EQ(v->easedMorph, 1.0);
    EXPECT_FALSE(f.state.morphZoomFraction.has_value());
}

TEST(MorphDriver, RepeatedOrSameProjectionChangesNothing)
{
    MorphState state;
    // The dirty flag is cleared first, so the test can show that asking for the mode already in
    // force leaves it clear.
    state.morphDirty = false;
    EXPECT_FALSE(setProjectionMode(state, false, 0.5, QQuaternion()).changed);
    EXPECT_FALSE(state.morphDirty);
    EXPECT_FALSE(state.morphZoomFraction.has_value());
}

TEST(MorphDriver, UnrollingTargetsTheIdentityTheShorterWay)
{
    // Upside-down globes on either side of the half turn.
    for (float angle : {160.0f, 200.0f, 180.0f, -200.0f}) {
        MorphState state;
        // Rotations about X near a half turn leave the globe upside down. 180 is the tie, and -200
        // is the same rotation as 160.
        const QQuaternion start = QQuaternion::fromAxisAndAngle(1, 0, 0, angle);
        const ProjectionChange change = setProjectionMode(state, true, 0, start);
        ASSERT_TRUE(change.globeFlightTo.has_value()) << angle;
        const QQuaternion to = *change.globeFlightTo;
        // A non-negative dot product puts the target in the same quaternion hemisphere as the
        // start, so the flight takes the shorter arc.
        EXPECT_GE(QQuaternion::dotProduct(start, to), 0.0f) << angle;
        // The map ends north up with its printed side (+Z) to the camera.
        EXPECT_TRUE(qFuzzyCompare(to.rotatedVector(QVector3D(0, 1, 0)), QVector3D(0, 1, 0))) << angle;
        EXPECT_TRUE(qFuzzyCompare(to.rotatedVector(QVector3D(0, 0, 1)), QVector3D(0, 0, 1))) << angle;
        EXPECT_TRUE(state.flatMode);
        EXPECT_EQ(state.flatMorphTarget, 1.0);
        EXPECT_TRUE(state.morphDirty);
    }
}

TEST(GlobeOnlySettings, EffectiveValuesFollowTheMorph)
{
    struct Case
    {
        double m, speed, back;
    };
    // User speed 0.4, far-side minimum brightness 0.1.
    const Case cases[] = {{0, 0.4, 0.1}, {0.5, 0.2, 0.55}, {1, 0, 1}};
    for (const Case& c : cases) {
        // Rotation speed falls linearly to zero, 0.4 * (1 - m). Far-side brightness rises linearly
        // from the minimum to 1, 0.1 + 0.9 * m, which gives 0.55 at m = 0.5.
        EXPECT_NEAR(effectiveRotationSpeed(0.4, c.m), c.speed, 1e-12) << c.m;
        EXPECT_NEAR(effectiveBackMinBrightness(0.1, c.m), c.back, 1e-12) << c.m;
    }
    EXPECT_DOUBLE_EQ(effectiveBackMinBrightness(1, 0.3), 1) << "1 means no darkening at any morph";
}

/*
 * Tests the coastline levels of detail. wantedCoastLevel picks a level from altitude with separate
 * show and keep thresholds. loadCoastlines loads the coarsest level at start, and
 * updateCoastlineLOD loads finer levels only once they are wanted, either within the call or
 * through a future when background loading is on. The tests also cover failed loads, hiding finer
 * levels while the flat-map morph runs, and the thickening copies. The fixture loads level 0, and
 * at() drives the level through the camera distance for a given altitude.
 */
#include "layers/Coastlines.h"

#include "Fixtures.h"
#include "LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace layers;

namespace {

// Altitude is measured in Earth radii above the surface: altitude 1.0 gives a distance of 2 ×
// EARTH_RADIUS from the centre.
double distanceAtAltitude(double altitude)
{
    return (altitude + 1) * geo::EARTH_RADIUS;
}

struct CoastlineLevels : ::testing::Test
{
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    LogCapture log;
    Coastlines coasts = makeCoastlines();

    void SetUp() override
    {
        LogCapture::clear();
        // With background loading off, a wanted level is read and built inside the same
        // updateCoastlineLOD call, so each at() sees the final state.
        coasts.loadInBackground = false;
        ASSERT_TRUE(loadCoastlines(coasts, 0, materials, registry, 0));
    }

    // Moves the camera and returns the shown level.
    int at(double altitude, bool morphAnimating = false, double easedMorph = 0)
    {
        updateCoastlineLOD(coasts, distanceAtAltitude(altitude), morphAnimating, easedMorph, materials,
                           registry);
        return coasts.coastShown;
    }

    bool visible(int level) const
    {
        // A level that was never loaded has no group, hence the null check before reading
        // visibility.
        const auto& group = coasts.levels[std::size_t(level)].group;
        return group && group->visible;
    }
};

} // namespace

TEST(CoastlineLevel, HysteresisBetweenShowAndKeepAltitudes)
{
    struct Case
    {
        double altitude;
        int shown, want;
    };
    // Coming down from level 0, level 1 is chosen below 1.2 and kept until above 1.5. Level 2 is
    // reached straight from 0 at 0.3 and kept up to 0.45. From level 1, 0.34 already switches to
    // 2, and at 2.0 the coarsest level returns from any level.
    const Case cases[] = {
        {5.0, 0, 0}, {1.3, 0, 0},  {1.19, 0, 1}, // coming down: level 1 only below 1.2
        {1.3, 1, 1}, {1.49, 1, 1}, {1.51, 1, 0}, // going up: kept until above 1.5
        {0.3, 0, 2}, {0.4, 2, 2},  {0.46, 2, 1}, // straight down to the finest; kept to 0.45
        {0.4, 1, 1}, {0.34, 1, 2}, {2.0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wantedCoastLevel(c.altitude, c.shown), c.want) << c.altitude << " with level " << c.shown;
}

TEST_F(CoastlineLevels, CoarsestLevelReportsItsRings)
{
    const auto& level = coasts.levels[0];
    // The coarsest level holds 126 rings with 5123 points in all.
    EXPECT_EQ(level.ringCount, 126u);
    EXPECT_TRUE(LogCapture::lines().isEmpty());
    EXPECT_EQ(level.state, CoastLoadState::Ready);
    ASSERT_EQ(level.group->children.size(), 3u) << "the outline and its two thickening copies";
    // The thickening copies share the outline's geometry rather than holding their own.
    EXPECT_EQ(level.group->children[1]->geometry, level.group->children[0]->geometry);
    EXPECT_EQ(level.group->renderOrder, 0) << "drawn in the coastline group's band";
    // Every ring point starts a segment; the closing point's segment has zero length.
    EXPECT_EQ(level.group->children[0]->geometry->vertexCount(), 2 * 5123);
    // Each loaded level registers one morph target.
    EXPECT_EQ(registry.morphTargets.size(), 1u);
}

TEST_F(CoastlineLevels, FinerLevelLoadsOnceWantedAndSwapsWithHysteresis)
{
    EXPECT_EQ(at(1.3), 0);
    // Altitude 1.3 still wants level 0, so level 1 is never read.
    EXPECT_EQ(coasts.levels[1].state, CoastLoadState::Idle) << "not read before it is wanted";
    EXPECT_EQ(at(1.1), 1);
    EXPECT_EQ(coasts.levels[1].state, CoastLoadState::Ready);
    EXPECT_EQ(coasts.levels[1].ringCount, 1421u);
    EXPECT_TRUE(visible(1));
    EXPECT_FALSE(visible(0));
    EXPECT_EQ(at(1.45), 1);
    EXPECT_EQ(at(1.55), 0);
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    // A level that is swapped out is marked dormant.
    EXPECT_TRUE(coasts.levels[1].entries.at(0)->dormant);
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << "levels that load say nothing";
}

TEST_F(CoastlineLevels, OnlyTheCoarsestLevelShowsWhileTheMorphRuns)
{
    EXPECT_EQ(at(1.1), 1);
    const auto entry = coasts.levels[1].entries.at(0);
    EXPECT_FALSE(entry->dormant);
    // While the morph animates only level 0 shows, even though altitude 1.1 wants level 1, and
    // level 1 goes dormant.
    EXPECT_EQ(at(1.1, true, 0.3), 0);
    EXPECT_TRUE(entry->dormant);
    const std::vector<float> before = entry->geometry->attribute("position")->data;
    EXPECT_EQ(at(1.1, true, 0.7), 0);
    EXPECT_EQ(entry->geometry->attribute("position")->data, before) << "a dormant level is not morphed";
    // Settled on the flat map: the level returns, brought to the final morph at once.
    EXPECT_EQ(at(1.1, false, 1.0), 1);
    EXPECT_FALSE(entry->dormant);
    const auto& now = entry->geometry->attribute("position")->data;
    ASSERT_EQ(now.size(), entry->flat.size());
    for (std::size_t i = 0; i < now.size(); ++i)
        ASSERT_NEAR(now[i], entry->flat[i], 1e-5) << i;
}

TEST_F(CoastlineLevels, BrokenFinerLevelFailsOnceAndTheCoarserStays)
{
    int reads = 0;
    // Counts every read and serves a broken fixture for the 50m file only; level 0 was loaded in
    // SetUp before this reader was installed.
    coasts.readFile = [&reads](const QString& path) -> std::optional<QByteArray> {
        ++reads;
        if (path != "/vendor/land-50m.json") return host::readEmbeddedFile(path);
        QFile file(fixturePath("layers/land-bad-arc-index.json"));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    };
    EXPECT_EQ(at(1.1), 0);
    EXPECT_EQ(coasts.levels[1].state, CoastLoadState::Failed);
    EXPECT_TRUE(visible(0));
    const QStringList lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Coastline load failed (/vendor/land-50m.json)"));
    EXPECT_TRUE(lines[0].contains("out of range")) << lines[0].toStdString();
    EXPECT_EQ(at(1.0), 0);
    // One read in total: altitude 1.0 still wants level 1, but its Failed state is not retried.
    EXPECT_EQ(reads, 1) << "a failed level is never retried";
    // Straight down to the finest level, past the failed one.
    EXPECT_EQ(at(0.3), 2);
}

TEST(CoastlineLoad, BackgroundLoadJoinsBetweenFrames)
{
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    Coastlines coasts = makeCoastlines();
    // loadInBackground is left as makeCoastlines sets it, so the finer level goes to a future
    // instead of loading in the call.
    ASSERT_TRUE(loadCoastlines(coasts, 0, materials, registry, 0));
    // The call only starts the load and reports that there is nothing new to draw.
    EXPECT_FALSE(updateCoastlineLOD(coasts, distanceAtAltitude(1.0), false, 0, materials, registry))
        << "nothing new to draw yet";
    EXPECT_EQ(coasts.levels[1].state, CoastLoadState::Loading);
    EXPECT_EQ(coasts.coastShown, 0) << "the level in hand stays up while the finer one loads";
    ASSERT_TRUE(coasts.levels[1].pending.valid());
    // Waiting on the future lets the next update join the result and swap the level in.
    coasts.levels[1].pending.wait();
    EXPECT_TRUE(updateCoastlineLOD(coasts, distanceAtAltitude(1.0), false, 0, materials, registry))
        << "the finer level is shown: draw";
    EXPECT_EQ(coasts.levels[1].state, CoastLoadState::Ready);
    EXPECT_EQ(coasts.coastShown, 1);
    EXPECT_EQ(registry.morphTargets.size(), 2u);
}

TEST(CoastlineLoad, ThickeningCopiesFollowTheHeadsetSwitch)
{
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    Coastlines coasts = makeCoastlines();
    ASSERT_TRUE(loadCoastlines(coasts, 0, materials, registry, 0));
    // Switched off before level 1 exists: its copies must take the current setting, so all four
    // copies, two per level, stay hidden.
    setCoastThicken(coasts, false);
    coasts.loadInBackground = false;
    updateCoastlineLOD(coasts, distanceAtAltitude(1.0), false, 0, materials, registry);
    ASSERT_EQ(coasts.thickenCopies.size(), 4u);
    for (const auto& copy : coasts.thickenCopies)
        EXPECT_FALSE(copy->visible) << "created during a session";
    setCoastThicken(coasts, true);
    for (const auto& copy : coasts.thickenCopies)
        EXPECT_TRUE(copy->visible);
}

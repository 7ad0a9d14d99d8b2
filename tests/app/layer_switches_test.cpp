/*
 * Checks that a switch or opacity change on a row reaches only the callback bound under that row's
 * id, and that every change, bound or not, sets the world's needFrame flag.
 */
#include "app/LayerSwitches.h"
#include "app/World.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LayerSwitches, EachRowReachesWhatItsFeatureBoundAndAsksForADraw)
{
    app::World world(false);
    app::LayerSwitches switches(world);
    std::vector<bool> quakes;
    std::vector<double> coastOpacity;
    switches.bindSwitch(QStringLiteral("quakesToggle"), [&](bool on) { quakes.push_back(on); });
    switches.bindOpacity(QStringLiteral("continents"),
                         [&](double factor) { coastOpacity.push_back(factor); });

    struct Case
    {
        const char* id;
        bool isSwitch;
        double value;
    };
    const Case cases[] = {
        {"quakesToggle", true, 0}, {"quakesToggle", true, 1}, {"continents", false, 0.5},
        {"slabToggle", true, 1},   {"slab", false, 0.3}, // rows no feature has bound yet
    };
    for (const Case& c : cases) {
        // Cleared before each case, so the check below proves this very call asked for a draw.
        world.frame.needFrame = false;
        if (c.isSwitch)
            switches.switched(QString::fromLatin1(c.id), c.value != 0);
        else
            switches.opacityChanged(QString::fromLatin1(c.id), c.value);
        EXPECT_TRUE(world.frame.needFrame) << c.id;
    }
    // Each case's value 0 becomes false and 1 becomes true; the slab rows reached no callback.
    EXPECT_EQ(quakes, (std::vector<bool>{false, true}));
    EXPECT_EQ(coastOpacity, (std::vector<double>{0.5}));
}

#include "TestCamera.h"
#include "interact/ZoomRails.h"

#include <gtest/gtest.h>

using namespace interact;

TEST(ZoomRails, MaximumFramesTheBodyOnEveryScreen)
{
    struct Case
    {
        float aspect;
        double m, expected;
    };
    const Case cases[] = {
        {16.0f / 9, 0, 14.89},                // the globe's diameter fills 72% of the height
        {16.0f / 9, 1, 13.40},                // the map fills 80% of the height
        {1, 0, 14.89},         {1, 1, 21.45}, // the map's width binds
        {0.5f, 0, 29.78},                     // a narrow window: the width term binds on the globe too
    };
    for (const Case& c : cases) {
        const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16}, c.aspect);
        EXPECT_NEAR(computeMaxZoomOutDistance(camera, c.m), c.expected, 0.005) << c.aspect << " m=" << c.m;
    }
    EXPECT_NEAR(baseZoomRailMin(0), 5.3924, 1e-4);
    EXPECT_DOUBLE_EQ(baseZoomRailMin(1), 2.0);
    EXPECT_NEAR(baseZoomRailMin(0.5), (5.3924 + 2.0) / 2, 1e-4);
}

TEST(ZoomRails, TheTenGlobeLevelsInAWideWindow)
{
    const gfx::PerspectiveCamera camera = cameraAt({0, 0, 16});
    // Distance in scene units (two decimals; level 7 is 10.6146, written 10.62) and altitude above
    // the surface in km, the sharper check.
    const double levels[10][2] = {{5.39, 500},  {6.04, 1321},  {6.76, 2240},  {7.57, 3269},   {8.47, 4421},
                                  {9.48, 5711}, {10.62, 7154}, {11.88, 8770}, {13.30, 10579}, {14.89, 12605}};
    for (int level = 1; level <= 10; ++level) {
        const double d = distanceForZoomLevel(level, camera, 0);
        EXPECT_NEAR(d, levels[level - 1][0], 0.006) << level;
        EXPECT_NEAR((d - 5) * 6371 / 5, levels[level - 1][1], 1.0) << level;
        EXPECT_DOUBLE_EQ(zoomLevelFraction(level), (level - 1) / 9.0);
    }
}

TEST(ZoomRails, LevelStepsSnapAndStopAtTheEnds)
{
    OrbitControls controls;
    const double minD = baseZoomRailMin(0);
    const double maxD = computeMaxZoomOutDistance(cameraAt({0, 0, 16}), 0);

    // Zoom in at level 1 flies to the exact minimum.
    gfx::PerspectiveCamera camera = cameraAt({0, 0, float(minD * 1.01)});
    EXPECT_EQ(currentZoomLevel(controls, camera, 0), 1);
    EXPECT_NEAR(stepZoomLevel(controls, camera, 0, -1).length(), minD, 1e-5);
    // Zoom out at level 10, or beyond the rail, flies to the maximum.
    camera = cameraAt({0, 0, 40});
    EXPECT_EQ(currentZoomLevel(controls, camera, 0), 10);
    EXPECT_NEAR(stepZoomLevel(controls, camera, 0, 1).length(), maxD, 1e-4);

    // Parked between levels 4 (7.57) and 5 (8.47): the nearer level is the current one.
    camera = cameraAt({0, 3, 7.63f}); // distance 8.2
    EXPECT_EQ(currentZoomLevel(controls, camera, 0), 5);
    const QVector3D in = stepZoomLevel(controls, camera, 0, -1);
    EXPECT_NEAR(in.length(), distanceForZoomLevel(4, camera, 0), 1e-4);
    EXPECT_NEAR(QVector3D::dotProduct(in.normalized(), camera.position.normalized()), 1, 1e-6)
        << "the direction is kept";

    // The level measures the distance to a panned target.
    controls.target = QVector3D(3, 0, 0);
    camera = cameraAt({3, 0, float(minD)});
    EXPECT_EQ(currentZoomLevel(controls, camera, 0), 1);
    EXPECT_NEAR((stepZoomLevel(controls, camera, 0, 1) - controls.target).length(),
                distanceForZoomLevel(2, camera, 0), 1e-4);
}

TEST(ZoomRails, ZoomFractionIsLinearOnTheCurrentRails)
{
    OrbitControls controls;
    controls.minDistance = 4;
    controls.maxDistance = 14;
    struct Case
    {
        float z;
        double fraction;
    };
    for (const Case& c : {Case{4, 0}, Case{9, 0.5}, Case{14, 1}, Case{2, 0}, Case{30, 1}}) {
        gfx::PerspectiveCamera camera = cameraAt({0, 0, c.z});
        EXPECT_NEAR(currentZoomFraction(controls, camera), c.fraction, 1e-6) << c.z;
    }
    controls.maxDistance = 4;
    EXPECT_EQ(currentZoomFraction(controls, cameraAt({0, 0, 9})), 0) << "no span";

    controls.maxDistance = 14;
    gfx::PerspectiveCamera camera = cameraAt({0, 6, 8});
    holdZoomFraction(controls, camera, 0.25);
    EXPECT_NEAR(camera.position.length(), 6.5, 1e-5);
    EXPECT_NEAR(camera.position.y() / camera.position.z(), 0.75, 1e-5);
}

#include "interact/ViewLayout.h"

#include "geo/FlatMorph.h"

#include <gtest/gtest.h>

using namespace interact;
using geo::DepthScale;
using geo::flatPoint;

TEST(FlatMapReveal, FreeRectangleFromThePanels)
{
    const QSizeF window(1600, 900);
    const QRectF topLeft(16, 16, 300, 200);
    const QRectF rightColumn(1250, 16, 334, 700);
    struct Case
    {
        const char* name;
        std::vector<QRectF> left, right;
        std::optional<double> timelineTop;
        QRectF expected;
    };
    const Case cases[] = {
        {"nothing displayed", {}, {}, std::nullopt, QRectF(0, 0, 1600, 900)},
        {"left stack, right column, timeline", {topLeft}, {rightColumn}, 780.0, QRectF(316, 0, 934, 780)},
        {"zero-size left stack ignored", {QRectF(16, 16, 0, 0)}, {}, std::nullopt, QRectF(0, 0, 1600, 900)},
        {"panel in the wrong half ignored",
         {QRectF(900, 16, 300, 200)},
         {QRectF(100, 16, 300, 200)},
         std::nullopt,
         QRectF(0, 0, 1600, 900)},
        {"free width below 120 falls back to the full width",
         {QRectF(0, 0, 790, 100)},
         {QRectF(850, 0, 750, 100)},
         std::nullopt,
         QRectF(0, 0, 1600, 900)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeViewRect(window, c.left, c.right, c.timelineTop), c.expected) << c.name;
}

TEST(FlatMapReveal, InClearViewNothingMovesBehindTheRightColumnItIsCentred)
{
    const QSizeF window(1600, 900);
    gfx::PerspectiveCamera camera(50, 1600.0f / 900, 0.1f, 1000);
    camera.position = QVector3D(0, 0, 16);
    camera.lookAt(QVector3D());
    camera.updateProjection();
    const QRectF free = freeViewRect(window, {}, {QRectF(1200, 0, 400, 900)}, std::nullopt);
    const DepthScale scale;

    EXPECT_FALSE(panFlatMapToReveal(camera, flatPoint(scale, 10, 20, 0), free, window).has_value());

    const QVector3D hidden = flatPoint(scale, 20, 150, 0);
    const auto shift = panFlatMapToReveal(camera, hidden, free, window);
    ASSERT_TRUE(shift.has_value());
    camera.position += *shift; // same orientation and distance
    const QVector3D ndc = camera.project(hidden);
    EXPECT_NEAR((ndc.x() + 1) / 2 * 1600, 600, 0.5);
    EXPECT_NEAR((1 - ndc.y()) / 2 * 900, 450, 0.5);
    EXPECT_NEAR(shift->z(), 0, 1e-4) << "a sideways slide";
    EXPECT_FALSE(panFlatMapToReveal(camera, hidden, free, window).has_value()) << "now in clear view";
}

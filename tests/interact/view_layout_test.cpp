/*
 * Tests the screen-layout helpers. freeViewRect finds the part of the window left uncovered by the
 * left panel stack, the right panel stack and the timeline. panFlatMapToReveal slides the camera
 * so that a flat-map point hidden outside that area lands at its centre. The remaining tests check
 * phone framing and the narrow-window threshold, the vertical shift that centres the globe in the
 * free band, and where the info bubble hangs over a point while staying inside the window.
 */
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
    // Worked case 2: the left stack ends at x 316 and the right column starts at 1250, so the
    // width is 934, and the timeline at 780 sets the height. In case 4 each panel lies in the
    // opposite half and is ignored. In case 5 only 850 − 790 = 60 px would stay free, so the full
    // window is returned.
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
    // With the right column starting at x 1200, the free rectangle is 1200 x 900 and its centre is
    // at (600, 450).
    const QRectF free = freeViewRect(window, {}, {QRectF(1200, 0, 400, 900)}, std::nullopt);
    const DepthScale scale;

    // A point already inside the free area needs no slide, so the result is empty.
    EXPECT_FALSE(panFlatMapToReveal(camera, flatPoint(scale, 10, 20, 0), free, window).has_value());

    const QVector3D hidden = flatPoint(scale, 20, 150, 0);
    const auto shift = panFlatMapToReveal(camera, hidden, free, window);
    ASSERT_TRUE(shift.has_value());
    // Only the position moves. The hidden point must now project to the free centre (600, 450).
    camera.position += *shift; // same orientation and distance
    const QVector3D ndc = camera.project(hidden);
    EXPECT_NEAR((ndc.x() + 1) / 2 * 1600, 600, 0.5);
    EXPECT_NEAR((1 - ndc.y()) / 2 * 900, 450, 0.5);
    EXPECT_NEAR(shift->z(), 0, 1e-4) << "a sideways slide";
    EXPECT_FALSE(panFlatMapToReveal(camera, hidden, free, window).has_value()) << "now in clear view";
}

TEST(NarrowLayout, StartFramingOfAPhoneInPortrait)
{
    const QVector3D position = fitCameraMobile(QSizeF(390, 844), 50);
    // A 390 x 844 portrait window frames the start view from about 26.6 units, with height kept at
    // a quarter of the depth.
    EXPECT_NEAR(position.z(), 26.6, 0.05);
    EXPECT_NEAR(position.y(), 0.25 * position.z(), 1e-4) << "the wide start's viewing angle";
    // The threshold is inclusive: 768 px counts as narrow and 769 px does not.
    EXPECT_TRUE(isNarrowWindow(768));
    EXPECT_FALSE(isNarrowWindow(769));
}

TEST(ViewShift, CentresTheGlobeInTheFreeBand)
{
    // The shift moves the free band's centre onto the window's centre. Band 0 to 822 is centred at
    // 411 against 450, giving −39. Band 66 to 640 is centred at 353 against 422, giving −69.
    EXPECT_EQ(centerGlobeShift(900, 0, 900), 0);
    EXPECT_EQ(centerGlobeShift(900, 0, 822), -39) << "a 46 px timeline over a 32 px footer";
    EXPECT_EQ(centerGlobeShift(844, 66, 640), -69) << "between the panel buttons and the toolbox";
    // The offset is −2 × shift / height, so −39 px in 900 gives 78/900.
    EXPECT_FLOAT_EQ(viewOffsetForShift(-39, 900), 78.0f / 900);
}

TEST(InfoBox, HangsOverThePointAndStaysInsideTheWindow)
{
    const QSizeF window(1000, 700);
    const QSizeF box(200, 120);
    struct Case
    {
        const char* name;
        QPointF anchor;
        QSizeF box;
        QPointF expected;
    };
    // Free case: x = 500 − 200/2 = 400, and y = 400 − 120 − 46 − 2 = 232, so the box sits above
    // the anchor. An empty size falls back to 220 x 100, which gives x 390. Edges are clamped to a
    // 16 px margin, as in 1000 − 200 − 16 on the right.
    const Case cases[] = {
        {"free", {500, 400}, box, {400, 400 - 120 - 46 - 2}},
        {"near the top: clamped 16 px down", {500, 60}, box, {400, 16}},
        {"near the left edge", {30, 400}, box, {16, 232}},
        {"near the right edge", {990, 400}, box, {1000 - 200 - 16, 232}},
        {"near the bottom", {500, 699}, box, {400, 700 - 120 - 46 - 16}},
        {"not yet measured: 220 x 100", {500, 400}, QSizeF(), {390, 400 - 100 - 46 - 2}},
        {"window smaller than the box", {50, 50}, QSizeF(400, 400), {16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF at = positionBubble(c.anchor, c.box, window);
        EXPECT_DOUBLE_EQ(at.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(at.y(), c.expected.y());
    }
}

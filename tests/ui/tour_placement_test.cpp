// Where the tour's card goes around its target: the step's side, then its opposite (top or bottom
// by room on a narrow screen), the side with most room when none fits, the window edge, and the
// caret that aims at the target unless the card had to cover it.
#include "QtPrint.h"
#include "ui/TourPlacement.h"

#include <gtest/gtest.h>

using ui::TourSide;

namespace {

struct Case
{
    const char* name;
    QSizeF window;
    std::optional<QRectF> target;
    TourSide preferred;
    bool narrow;
    QSizeF card;
    QRectF expectedCard;
    TourSide expectedSide;
    std::optional<TourSide> caretEdge;
    double caretOffset;
};

const QSizeF WIDE(1440, 900);
const QSizeF PHONE(360, 640);
const QSizeF CARD(300, 160);

} // namespace

TEST(TourPlacement, PlacesTheCardBesideItsTarget)
{
    const Case cases[] = {
        {"no target: centred, no caret", WIDE, std::nullopt, TourSide::Top, false, CARD,
         QRectF(570, 370, 300, 160), TourSide::Centre, std::nullopt, 0},
        {"preferred side fits", WIDE, QRectF(16, 16, 260, 300), TourSide::Right, false, CARD,
         QRectF(292, 86, 300, 160), TourSide::Right, TourSide::Left, 74},
        {"no room on the left: the opposite side, never above or below", WIDE, QRectF(100, 200, 200, 100),
         TourSide::Left, false, CARD, QRectF(316, 170, 300, 160), TourSide::Right, TourSide::Left, 74},
        {"neither side fits: most room (tie: the first), clamped onto the target, no caret", WIDE,
         QRectF(50, 300, 1340, 100), TourSide::Left, false, CARD, QRectF(12, 270, 300, 160), TourSide::Left,
         std::nullopt, 0},
        {"timeline at the bottom: above it, caret on the card's lower edge", WIDE, QRectF(0, 800, 1440, 68),
         TourSide::Top, false, CARD, QRectF(570, 624, 300, 160), TourSide::Top, TourSide::Bottom, 144},
        {"caret offset kept 14 px from the corner", WIDE, QRectF(100, 12, 40, 20), TourSide::Right, false,
         CARD, QRectF(156, 12, 300, 160), TourSide::Right, TourSide::Left, 14},
        {"narrow, target near the top: below it, clamped to the edge", PHONE, QRectF(16, 12, 40, 40),
         TourSide::Left, true, QSizeF(328, 150), QRectF(12, 68, 328, 150), TourSide::Bottom, TourSide::Top,
         18},
        {"narrow, target near the bottom: above it", PHONE, QRectF(150, 560, 60, 40), TourSide::Right, true,
         QSizeF(328, 150), QRectF(16, 394, 328, 150), TourSide::Top, TourSide::Bottom, 158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::TourCardPlacement placed =
            ui::positionTourTooltip(c.window, c.target, c.preferred, c.card, c.narrow);
        EXPECT_EQ(placed.card, c.expectedCard);
        EXPECT_EQ(placed.side, c.expectedSide);
        EXPECT_EQ(placed.caretEdge, c.caretEdge);
        if (c.caretEdge) {
            EXPECT_DOUBLE_EQ(placed.caretOffset, c.caretOffset);
        }
    }
}

TEST(TourPlacement, SpotlightAndNarrowTargets)
{
    EXPECT_EQ(ui::tourSpotlight(WIDE, QRectF(100, 100, 50, 20)), QRectF(92, 92, 66, 36));
    EXPECT_EQ(ui::tourSpotlight(WIDE, std::nullopt), QRectF(720, 450, 0, 0));

    // Steps 4 and 6 point elsewhere on a phone; step 6 has no target on a wide screen.
    EXPECT_EQ(ui::tourStepTarget(ui::TOUR_STEPS[3], false), u"recentPanel");
    EXPECT_EQ(ui::tourStepTarget(ui::TOUR_STEPS[3], true), u"recentPanelToggle");
    EXPECT_TRUE(ui::tourStepTarget(ui::TOUR_STEPS[5], false).isEmpty());
    EXPECT_EQ(ui::tourStepTarget(ui::TOUR_STEPS[5], true), u"playInfo");
    EXPECT_EQ(ui::tourStepTarget(ui::TOUR_STEPS[1], true), u"footer-hint");
}

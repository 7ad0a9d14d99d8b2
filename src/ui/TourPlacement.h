#pragma once
// The onboarding tour's steps and the geometry of one step on screen: the spotlight around the
// target and where the card goes. The card tries the step's side and its opposite (top or bottom
// by room on a narrow screen), never covering the target while a side has room, and carries a
// caret on the edge that faces the target.

#include <QRectF>
#include <QSizeF>
#include <QStringView>

#include <array>
#include <optional>

namespace ui {

inline constexpr double TOUR_MARGIN = 16;  // gap between the target and the card
inline constexpr double TOUR_EDGE = 12;    // least gap between the card and the window edge
inline constexpr double TOUR_SPOT_PAD = 8; // the spotlight's margin around the target
inline constexpr double TOUR_CARD_WIDTH = 300;
inline constexpr double TOUR_CARET_SIZE = 12;
inline constexpr int TOUR_AUTO_START_MS = 1200;

enum class TourSide { Centre, Top, Bottom, Left, Right };

struct TourStep
{
    QStringView target;       // objectName on a wide screen; empty: a centred card
    QStringView narrowTarget; // on a narrow screen; empty: the wide one
    TourSide side;
    TourSide narrowSide;
};

inline constexpr std::array<TourStep, 10> TOUR_STEPS{{
    {{}, {}, TourSide::Centre, TourSide::Centre},
    {u"footer-hint", {}, TourSide::Top, TourSide::Top},
    {u"legend", {}, TourSide::Right, TourSide::Right},
    {u"recentPanel", u"recentPanelToggle", TourSide::Right, TourSide::Right},
    {u"toolboxPanel", {}, TourSide::Right, TourSide::Right},
    {{}, u"playInfo", TourSide::Right, TourSide::Top},
    {u"timeline", {}, TourSide::Top, TourSide::Top},
    {u"settingsPanel", u"settingsToggle", TourSide::Left, TourSide::Left},
    {u"aboutPanel", u"aboutToggle", TourSide::Left, TourSide::Left},
    {u"helpPanel", u"helpToggle", TourSide::Left, TourSide::Left},
}};

// The objectName a step points at on this screen, empty for a centred card.
QStringView tourStepTarget(const TourStep& step, bool narrow);

struct TourCardPlacement
{
    QRectF card;
    TourSide side = TourSide::Centre; // where the card went; Centre without a target
    // The card edge the caret sits on (the one facing the target), and how far along that edge
    // the caret starts; no caret when the card had to cover its target.
    std::optional<TourSide> caretEdge;
    double caretOffset = 0;
};

// The spotlight: the target grown by TOUR_SPOT_PAD, or an empty box at the window's centre.
QRectF tourSpotlight(QSizeF window, const std::optional<QRectF>& target);

// Where the card of size `card` goes in a window of size `window` for this target and side.
TourCardPlacement positionTourTooltip(QSizeF window, const std::optional<QRectF>& target, TourSide preferred,
                                      QSizeF card, bool narrow);

} // namespace ui

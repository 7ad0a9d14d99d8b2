/*
 * Computes a tour step's card placement. candidateSides gives two sides in order, and cardOnSide
 * places the card beside the target on each. The first side whose card fits on its axis without
 * touching the padded spotlight wins. If neither fits, the side with the most room wins. The
 * winner is clamped inside the window's edge gap, and it gets a caret on the edge facing the
 * target unless clamping made it overlap the spotlight.
 */
#include "ui/TourPlacement.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// Centre has no opposite and maps to itself.
TourSide opposite(TourSide side)
{
    switch (side) {
    case TourSide::Top:
        return TourSide::Bottom;
    case TourSide::Bottom:
        return TourSide::Top;
    case TourSide::Left:
        return TourSide::Right;
    case TourSide::Right:
        return TourSide::Left;
    case TourSide::Centre:
        break;
    }
    return TourSide::Centre;
}

// Keeps [start, start + size) TOUR_EDGE inside [0, extent); a card larger than the window keeps
// its start on the edge.
double clampAlong(double start, double size, double extent)
{
    // With extent 700 and size 300 the latest start is 700 - 12 - 300 = 388, so start 500 becomes
    // 388; with size 800 the min is negative and the max returns 12.
    return std::max(TOUR_EDGE, std::min(start, extent - TOUR_EDGE - size));
}

// Sets the card TOUR_MARGIN away from the target on the given side and centres it on the target
// along the other axis, clamping only that other axis. The coordinate across the gap is not
// clamped and may leave the window, which fitsOnItsAxis then catches. Top and Centre both place
// the card above.
QRectF cardOnSide(TourSide side, const QRectF& target, QSizeF card, QSizeF window)
{
    const double w = card.width();
    const double h = card.height();
    switch (side) {
    case TourSide::Right:
        // A target centred at y 200 with a card 100 high gives a top of 150 before clamping.
        return {target.right() + TOUR_MARGIN, clampAlong(target.center().y() - h / 2, h, window.height()), w,
                h};
    case TourSide::Left:
        return {target.left() - TOUR_MARGIN - w, clampAlong(target.center().y() - h / 2, h, window.height()),
                w, h};
    case TourSide::Bottom:
        return {clampAlong(target.center().x() - w / 2, w, window.width()), target.bottom() + TOUR_MARGIN, w,
                h};
    case TourSide::Top:
    case TourSide::Centre:
        break;
    }
    return {clampAlong(target.center().x() - w / 2, w, window.width()), target.top() - TOUR_MARGIN - h, w, h};
}

bool fitsOnItsAxis(TourSide side, const QRectF& card, QSizeF window)
{
    switch (side) {
    case TourSide::Left:
        // Only the edge away from the target is checked; the other axis was clamped in cardOnSide.
        return card.left() >= TOUR_EDGE;
    case TourSide::Right:
        return card.right() <= window.width() - TOUR_EDGE;
    case TourSide::Top:
        return card.top() >= TOUR_EDGE;
    case TourSide::Bottom:
        return card.bottom() <= window.height() - TOUR_EDGE;
    case TourSide::Centre:
        break;
    }
    return false;
}

// Room is measured to the bare window edge without TOUR_EDGE, and it is negative when the card
// sticks out.
double roomOnSide(TourSide side, const QRectF& card, QSizeF window)
{
    switch (side) {
    case TourSide::Left:
        return card.left();
    case TourSide::Right:
        return window.width() - card.right();
    case TourSide::Top:
        return card.top();
    case TourSide::Bottom:
        return window.height() - card.bottom();
    case TourSide::Centre:
        break;
    }
    return 0;
}

std::vector<TourSide> candidateSides(const QRectF& target, TourSide preferred, QSizeF window, bool narrow)
{
    // The card is nearly as wide as a narrow screen: only above or below make sense there.
    if (narrow) {
        // Ties between the space above and below go to the top.
        const double above = target.top();
        const double below = window.height() - target.bottom();
        if (above >= below) return {TourSide::Top, TourSide::Bottom};
        return {TourSide::Bottom, TourSide::Top};
    }
    // A Centre preference falls back to top, then bottom.
    if (preferred == TourSide::Centre) return {TourSide::Top, TourSide::Bottom};
    return {preferred, opposite(preferred)};
}

} // namespace

QStringView tourStepTarget(const TourStep& step, bool narrow)
{
    // An empty narrow target falls back to the wide one.
    if (narrow && !step.narrowTarget.isEmpty()) return step.narrowTarget;
    return step.target;
}

QRectF tourSpotlight(QSizeF window, const std::optional<QRectF>& target)
{
    // Without a target the spotlight is a zero-size rect at the window's centre.
    if (!target) return {window.width() / 2, window.height() / 2, 0, 0};
    // A 100×40 target becomes a 116×56 spotlight.
    return target->adjusted(-TOUR_SPOT_PAD, -TOUR_SPOT_PAD, TOUR_SPOT_PAD, TOUR_SPOT_PAD);
}

TourCardPlacement positionTourTooltip(QSizeF window, const std::optional<QRectF>& target, TourSide preferred,
                                      QSizeF card, bool narrow)
{
    TourCardPlacement placed;
    // A missing target or a Centre side centres the card in the window without edge clamping,
    // leaving side Centre and no caret.
    if (!target || preferred == TourSide::Centre) {
        placed.card = QRectF((window.width() - card.width()) / 2, (window.height() - card.height()) / 2,
                             card.width(), card.height());
        return placed;
    }
    const QRectF spot = tourSpotlight(window, target);
    // On a narrow screen the preferred side is not used beyond the Centre check above; space above
    // versus below decides the order.
    const std::vector<TourSide> sides = candidateSides(*target, preferred, window, narrow);

    std::optional<TourSide> chosen;
    for (TourSide side : sides) {
        const QRectF rect = cardOnSide(side, *target, card, window);
        // The overlap test uses the padded spotlight, not the bare target.
        if (fitsOnItsAxis(side, rect, window) && !rect.intersects(spot)) {
            chosen = side;
            break;
        }
    }
    // Neither side fits: the side with the most room wins, and the strict comparison keeps the
    // earlier side on a tie.
    if (!chosen) {
        chosen = sides.front();
        double best = roomOnSide(sides.front(), cardOnSide(sides.front(), *target, card, window), window);
        for (std::size_t i = 1; i < sides.size(); ++i) {
            const double room = roomOnSide(sides[i], cardOnSide(sides[i], *target, card, window), window);
            if (room > best) {
                best = room;
                chosen = sides[i];
            }
        }
    }

    QRectF rect = cardOnSide(*chosen, *target, card, window);
    // Clamping both axes pulls an overflowing card back inside, which can push it over the target.
    rect.moveTo(clampAlong(rect.left(), rect.width(), window.width()),
                clampAlong(rect.top(), rect.height(), window.height()));
    placed.card = rect;
    placed.side = *chosen;
    // A card that ends up over the spotlight gets no caret, leaving caretEdge empty.
    if (rect.intersects(spot)) return placed;

    // A card on the right of its target carries the caret on its left edge.
    placed.caretEdge = opposite(*chosen);
    const bool alongY = *chosen == TourSide::Left || *chosen == TourSide::Right;
    const double size = alongY ? rect.height() : rect.width();
    // aim is the distance from the card's start to the target's centre along the caret edge.
    const double aim = alongY ? target->center().y() - rect.top() : target->center().x() - rect.left();
    // The caret is centred on aim and kept between 14 and size - 26: with a height of 100 and an
    // aim of 50 it starts at 44, and with an aim of 5 it starts at 14.
    placed.caretOffset = std::max(14.0, std::min(aim - TOUR_CARET_SIZE / 2, size - 26));
    return placed;
}

} // namespace ui

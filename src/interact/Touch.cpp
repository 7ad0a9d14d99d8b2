/*
 * Judges clicks by press-to-release distance, and taps by keeping at most one one-finger touch
 * start that each lift consumes.
 */
#include "interact/Touch.h"

#include <QLineF>

namespace interact {

bool isClick(QPointF down, QPointF up)
{
    return QLineF(down, up).length() < CLICK_TOLERANCE_PX;
}

void onTouchStart(TapState& taps, int fingersDown, QPointF pos, qint64 nowMs)
{
    if (fingersDown == 1)
        taps.touchStart = TapState::Start{pos, nowMs};
    else
        taps.touchStart.reset();
}

std::optional<QPointF> onTouchEnd(TapState& taps, int endedCount, QPointF pos, qint64 nowMs)
{
    const std::optional<TapState::Start> start = taps.touchStart;
    // Cleared before any check, so every lift ends the tracked touch and a later lift cannot reuse
    // it.
    taps.touchStart.reset();
    if (!start || endedCount != 1) return std::nullopt;
    if (QLineF(start->pos, pos).length() > TAP_MOVE_TOLERANCE_PX) return std::nullopt;
    if (nowMs - start->timeMs > TAP_MAX_DURATION_MS) return std::nullopt;
    return pos;
}

} // namespace interact

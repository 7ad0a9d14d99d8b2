#pragma once
// Telling a click or a tap from a drag. A mouse press and release less than 5 px apart is a click;
// a one-finger touch that drifts at most 12 px and lifts within 500 ms is a tap. A second finger
// makes the gesture a pinch or a two-finger pan, never a tap, even when the fingers lift one at a
// time.

#include <QPointF>
#include <QtGlobal>
#include <optional>

namespace interact {

inline constexpr double CLICK_TOLERANCE_PX = 5;
inline constexpr double TAP_MOVE_TOLERANCE_PX = 12;
inline constexpr qint64 TAP_MAX_DURATION_MS = 500;

bool isClick(QPointF down, QPointF up);

struct TapState
{
    struct Start
    {
        QPointF pos;
        qint64 timeMs = 0;
    };
    std::optional<Start> touchStart; // a one-finger touch start, or none
};

// A finger went down; fingersDown counts every finger now on the view.
void onTouchStart(TapState& taps, int fingersDown, QPointF pos, qint64 nowMs);
// Fingers lifted; endedCount of them in this event. The tap point, or nothing for a drag, a
// long press or a gesture that had a second finger.
std::optional<QPointF> onTouchEnd(TapState& taps, int endedCount, QPointF pos, qint64 nowMs);

} // namespace interact

#pragma once
// Where the view is free of panels: the camera shift that brings a point on the flat map into the
// free area, the vertical shift that centres the globe between the panels, the start framing of
// narrow portrait windows, and where the selected quake's info box goes.

#include "geo/NarrowBreakpoint.h"
#include "gfx/Camera.h"

#include <QRectF>
#include <QSizeF>
#include <QVector3D>

#include <optional>
#include <vector>

namespace interact {

// The part of the window that no panel covers, in window pixels. leftStacks: the displayed
// top-left and bottom-left stacks; rightPanels: the displayed right column and statistics card;
// timelineTop: the displayed timeline's top edge. Empty rectangles and panels on the wrong half of
// the window do not count; a free width below 120 px falls back to the full width.
QRectF freeViewRect(QSizeF windowSize, const std::vector<QRectF>& leftStacks,
                    const std::vector<QRectF>& rightPanels, std::optional<double> timelineTop);

constexpr double REVEAL_MARGIN_PX = 40;
constexpr double FREE_VIEW_MIN_WIDTH_PX = 120;

// The camera shift (world space; move the orbit target and the camera by it, as a camera flight)
// that centres worldPoint in freeRect, or nothing when the point is already in clear view.
// worldPoint is the point's flat-map surface position, flatPoint(lat, lon, 0, 1) through the quake
// group's world matrix. The camera keeps its orientation and distance.
std::optional<QVector3D> panFlatMapToReveal(const gfx::PerspectiveCamera& camera, QVector3D worldPoint,
                                            QRectF freeRect, QSizeF windowSize);

inline constexpr double MOBILE_FIT_MARGIN = 0.02; // share of the width left empty on each side
inline constexpr double MOBILE_PULL_IN = 0.55;    // closer than the pure width fit
inline constexpr double WIDE_TIMELINE_GAP_PX = 16;

inline bool isNarrowWindow(double width)
{
    return geo::isNarrowWidth(width);
}

// Start framing of a narrow window (geo::NARROW_BREAKPOINT_PX wide or less): the camera distance at which the
// globe's solid surface fills the width but for the margins, pulled in by MOBILE_PULL_IN, at the wide start's
// viewing angle (height = 0.25 × distance).
QVector3D fitCameraMobile(QSizeF windowSize, double fovDeg);

// Pixels to move the 3D view down (negative: up) so the globe sits in the middle of the band
// [freeTop, freeBottom] of the window.
int centerGlobeShift(double windowHeight, double freeTop, double freeBottom);
// The camera's view offset (NDC, + up) that moves the image down by shiftPx.
float viewOffsetForShift(int shiftPx, double windowHeight);

inline constexpr double INFO_BOX_TAIL_H = 46; // the pointer tail below the box
inline constexpr double INFO_BOX_MARGIN = 16; // kept from the window edges
inline constexpr double INFO_BOX_FALLBACK_W = 220;
inline constexpr double INFO_BOX_FALLBACK_H = 100;

// Top-left corner of the info box whose tail points at (sx, sy), kept 16 px inside the window.
// An empty box size (not yet measured) counts as 220 × 100. The tail no longer ends at the point
// when the box had to be clamped.
QPointF positionBubble(QPointF anchor, QSizeF box, QSizeF windowSize);

} // namespace interact

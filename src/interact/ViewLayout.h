#pragma once
// Where the view is free of panels, and the camera shift that brings a point on the flat map into
// that free area.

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

} // namespace interact

/*
 * Turns window size and panel rectangles into geometry for the 3D view: the area no panel covers,
 * the camera shift that brings a world point into it, a start camera position for narrow windows,
 * the pixel and NDC shifts that recentre the globe, and the info box corner. Every function is a
 * pure computation on its arguments. The free rectangle from freeViewRect is what the reveal call
 * expects as freeRect.
 */
#include "interact/ViewLayout.h"

#include "geo/DepthScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace interact {

QRectF freeViewRect(QSizeF windowSize, const std::vector<QRectF>& leftStacks,
                    const std::vector<QRectF>& rightPanels, std::optional<double> timelineTop)
{
    const double width = windowSize.width();
    const double height = windowSize.height();
    double left = 0, right = width, bottom = height;
    for (const QRectF& panel : leftStacks)
        if (!panel.isEmpty() && panel.left() < width / 2) left = std::max(left, panel.right());
    for (const QRectF& panel : rightPanels)
        if (panel.right() > width / 2) right = std::min(right, panel.left());
    // A NaN or infinite top is ignored; others are clamped into [0, height].
    if (timelineTop && std::isfinite(*timelineTop)) bottom = std::clamp(*timelineTop, 0.0, bottom);
    if (right - left < FREE_VIEW_MIN_WIDTH_PX) {
        left = 0;
        right = width;
    }
    return QRectF(QPointF(left, 0), QPointF(right, bottom));
}

std::optional<QVector3D> panFlatMapToReveal(const gfx::PerspectiveCamera& camera, QVector3D worldPoint,
                                            QRectF freeRect, QSizeF windowSize)
{
    if (windowSize.isEmpty() || freeRect.isEmpty()) return std::nullopt;
    const double width = windowSize.width();
    const double height = windowSize.height();

    const QVector3D ndc = camera.project(worldPoint);
    const double sx = (ndc.x() + 1) / 2 * width;
    const double sy = (1 - ndc.y()) / 2 * height;
    const QRectF clear =
        freeRect.adjusted(REVEAL_MARGIN_PX, REVEAL_MARGIN_PX, -REVEAL_MARGIN_PX, -REVEAL_MARGIN_PX);
    // A z of 1 or more, at or beyond the far plane, always counts as not in view, even when the
    // pixel lands inside the clear area.
    if (ndc.z() < 1 && clear.contains(QPointF(sx, sy))) return std::nullopt;

    // Put the point, at its present depth, on the view ray through the free area's centre.
    const double nx = freeRect.center().x() / width * 2 - 1;
    const double ny = 1 - freeRect.center().y() / height * 2;
    // The camera looks down its own −z axis, so this is the point's positive distance along the
    // view direction.
    const double depth = -camera.viewMatrix().map(worldPoint).z();
    const double halfFov = camera.fov / 2 * std::numbers::pi / 180;
    // Half the visible height at that depth; a zoom of 2 halves it, and a non-positive zoom counts
    // as 1.
    const double h = std::tan(halfFov) / (camera.zoom > 0 ? camera.zoom : 1.0f) * depth;
    const QVector3D inCamera(float(nx * h * camera.aspect), float(ny * h), float(-depth));
    const QVector3D centred = camera.position + camera.quaternion.rotatedVector(inCamera);
    // The world offset between the point and where it would have to be; moving the camera by it
    // puts the point at the free area's centre.
    return worldPoint - centred;
}

QVector3D fitCameraMobile(QSizeF windowSize, double fovDeg)
{
    const double aspect = windowSize.height() > 0 ? windowSize.width() / windowSize.height() : 1.0;
    const double t = std::tan(fovDeg / 2 * std::numbers::pi / 180);
    // With fov 90° (t = 1) and aspect 0.5, d = 0.55 × R / (0.48 × 0.5) ≈ 2.29 R.
    const double d = MOBILE_PULL_IN * geo::EARTH_RADIUS / ((0.5 - MOBILE_FIT_MARGIN) * t * aspect);
    return QVector3D(0, float(0.25 * d), float(d));
}

int centerGlobeShift(double windowHeight, double freeTop, double freeBottom)
{
    // Height 800 and a free band 200..800: the band's middle 500 minus 400 gives a shift of 100 px
    // down.
    const double shift = std::round((freeTop + freeBottom) / 2 - windowHeight / 2);
    return std::isfinite(shift) ? int(shift) : 0;
}

float viewOffsetForShift(int shiftPx, double windowHeight)
{
    // NDC spans 2 units over the window height, so 100 px in an 800 px window is −0.25.
    return windowHeight > 0 ? float(-2.0 * shiftPx / windowHeight) : 0.0f;
}

QPointF positionBubble(QPointF anchor, QSizeF box, QSizeF windowSize)
{
    const double bw = box.width() > 0 ? box.width() : INFO_BOX_FALLBACK_W;
    const double bh = box.height() > 0 ? box.height() : INFO_BOX_FALLBACK_H;
    const double left = anchor.x() - bw / 2;
    // The box sits above the anchor, clear of its tail plus 2 px.
    const double top = anchor.y() - bh - INFO_BOX_TAIL_H - 2;
    // The lower bound wins in a window too small for the box.
    const double maxLeft = windowSize.width() - bw - INFO_BOX_MARGIN;
    const double maxTop = windowSize.height() - bh - INFO_BOX_TAIL_H - INFO_BOX_MARGIN;
    return QPointF(std::max(INFO_BOX_MARGIN, std::min(left, maxLeft)),
                   std::max(INFO_BOX_MARGIN, std::min(top, maxTop)));
}

} // namespace interact

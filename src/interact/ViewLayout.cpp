#include "interact/ViewLayout.h"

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
    if (ndc.z() < 1 && clear.contains(QPointF(sx, sy))) return std::nullopt;

    // Put the point, at its present depth, on the view ray through the free area's centre.
    const double nx = freeRect.center().x() / width * 2 - 1;
    const double ny = 1 - freeRect.center().y() / height * 2;
    const double depth = -camera.viewMatrix().map(worldPoint).z();
    const double halfFov = camera.fov / 2 * std::numbers::pi / 180;
    const double h = std::tan(halfFov) / (camera.zoom > 0 ? camera.zoom : 1.0f) * depth;
    const QVector3D inCamera(float(nx * h * camera.aspect), float(ny * h), float(-depth));
    const QVector3D centred = camera.position + camera.quaternion.rotatedVector(inCamera);
    return worldPoint - centred;
}

} // namespace interact

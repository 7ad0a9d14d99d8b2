/*
 * Implements the perspective camera. The view matrix is the inverse of position and quaternion,
 * and the projection is a perspective frustum whose field of view narrows with zoom, optionally
 * shifted vertically. project, unproject and rayFromNdc compose the two, so after changing fov,
 * aspect, near, far, zoom or viewOffsetY, updateProjection must run before they reflect it.
 */
#include "gfx/Camera.h"

#include <cmath>
#include <numbers>

namespace gfx {

PerspectiveCamera::PerspectiveCamera(float fovDeg, float aspectRatio, float nearPlane, float farPlane)
    : fov(fovDeg), aspect(aspectRatio), near(nearPlane), far(farPlane)
{
    updateProjection();
}

void PerspectiveCamera::lookAt(QVector3D target, QVector3D up)
{
    // The camera looks down −Z, so its local +Z points from the target back to the camera.
    QVector3D z = position - target;
    // With the camera on the target there is no direction, and the orientation is left as it was.
    if (z.lengthSquared() == 0.0f) return;
    z.normalize();
    QVector3D x = QVector3D::crossProduct(up, z);
    if (x.lengthSquared() < 1e-12f) {
        // Looking along `up`: any perpendicular axis will do.
        x = QVector3D::crossProduct(std::abs(z.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 0, 1), z);
    }
    x.normalize();
    const QVector3D y = QVector3D::crossProduct(z, x);
    quaternion = QQuaternion::fromAxes(x, y, z).normalized();
}

void PerspectiveCamera::updateProjection()
{
    constexpr float degrees = 180.0f / std::numbers::pi_v<float>;
    const float halfFov = fov / 2 / degrees;
    // Zoom divides tan(fov/2): fov 50 at zoom 2 gives tan 25° ≈ 0.466 halved to 0.233, so an
    // effective fov of about 26.2°. A zoom or aspect that is not positive counts as 1.
    const float effectiveFov = 2 * std::atan(std::tan(halfFov) / (zoom > 0 ? zoom : 1.0f)) * degrees;
    m_projection.setToIdentity();
    // Applied before the perspective, the translation acts on clip coordinates, so after the
    // divide every point moves by viewOffsetY in NDC whatever its depth.
    if (viewOffsetY != 0.0f) m_projection.translate(0.0f, viewOffsetY, 0.0f);
    m_projection.perspective(effectiveFov, aspect > 0 ? aspect : 1.0f, near, far);
}

QMatrix4x4 PerspectiveCamera::viewMatrix() const
{
    QMatrix4x4 view;
    // The conjugate of the unit quaternion is its inverse: undo the camera's turn after undoing
    // its position.
    view.rotate(quaternion.conjugated());
    view.translate(-position);
    return view;
}

QVector3D PerspectiveCamera::worldDirection() const
{
    return quaternion.rotatedVector(QVector3D(0, 0, -1)).normalized();
}

QVector3D PerspectiveCamera::project(QVector3D world) const
{
    return (m_projection * viewMatrix() * QVector4D(world, 1.0f)).toVector3DAffine();
}

QVector3D PerspectiveCamera::unproject(QVector3D ndc) const
{
    const QMatrix4x4 inverse = (m_projection * viewMatrix()).inverted();
    return (inverse * QVector4D(ndc, 1.0f)).toVector3DAffine();
}

Ray PerspectiveCamera::rayFromNdc(QVector2D ndc) const
{
    // Any depth between the planes lies on the same line through the eye; 0.5 keeps the point
    // finite.
    const QVector3D through = unproject(QVector3D(ndc, 0.5f));
    return Ray{position, (through - position).normalized()};
}

} // namespace gfx

/*
 * Implements the rotate tool on RotateDragState. beginRotateDrag anchors the pointer and switches
 * controller input off, updateRotateDrag turns the globe by each pointer delta and keeps that
 * delta as the velocity, and endRotateDrag switches input back on; updateRotateInertia then
 * replays the velocity each tick while it decays. Each turn goes through applyRotateDelta, which
 * scales pixels by rotateSensitivity and writes through setGlobeOrientation.
 */
#include "interact/RotateDrag.h"

#include "geo/DepthScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace interact {

double rotateSensitivity(const gfx::PerspectiveCamera& camera, double viewHeightPx)
{
    const double height = viewHeightPx > 0 && std::isfinite(viewHeightPx) ? viewHeightPx : 1.0;
    // Measured from the globe centre, not the orbit target: panning does not change the grab.
    const double altitude = std::max(double(camera.position.length()) - geo::EARTH_RADIUS, 0.1);
    const double t = std::tan(camera.fov / 2 * std::numbers::pi / 180);
    // The view spans 2·t·altitude world units at the surface; per pixel and divided by the radius
    // that is radians. With fov 60°, altitude one radius and 1000 pixels: about 0.00115 rad per
    // pixel.
    return 2 * t * altitude / (height * geo::EARTH_RADIUS);
}

void applyRotateDelta(const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera, double viewHeightPx,
                      double dx, double dy)
{
    if (!nodes.globe || !std::isfinite(dx) || !std::isfinite(dy)) return;
    constexpr double degrees = 180 / std::numbers::pi;
    const double s = rotateSensitivity(camera, viewHeightPx);

    // Multiplied on the right, the yaw turns about the globe's own polar axis.
    QQuaternion q = nodes.globe->quaternion * QQuaternion::fromAxisAndAngle(0, 1, 0, float(dx * s * degrees));
    // Kept so a refused pitch can fall back to the yaw alone.
    const QQuaternion yawed = q;

    QVector3D axis = QVector3D::crossProduct(camera.worldDirection(), QVector3D(0, 1, 0));
    // Looking almost straight up or down the cross product vanishes, so world +X stands in.
    axis = axis.lengthSquared() < 0.001f ? QVector3D(1, 0, 0) : axis.normalized();
    // Multiplied on the left, the pitch turns about the world screen axis.
    q = QQuaternion::fromAxisAndAngle(axis, float(dy * s * degrees)) * q;
    if (q.rotatedVector(QVector3D(0, 1, 0)).y() < 0) q = yawed;

    setGlobeOrientation(nodes, levelNorth(q, camera, nodes.globe->position));
}

void beginRotateDrag(RotateDragState& drag, OrbitControls& controls, double clientX, double clientY)
{
    // A second press during a drag is ignored, so the anchor is not reset.
    if (drag.rotateDragActive) return;
    drag.rotateDragActive = true;
    drag.lastX = clientX;
    drag.lastY = clientY;
    drag.rotVelX = 0;
    // A press clears the old coast, so a release without movement does not resume it.
    drag.rotVelY = 0;
    // Controller input is off so the same drag does not also orbit or pan the camera.
    controls.enabled = false;
}

void updateRotateDrag(RotateDragState& drag, const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera,
                      double viewHeightPx, double clientX, double clientY)
{
    if (!drag.rotateDragActive || !std::isfinite(clientX) || !std::isfinite(clientY)) return;
    const double dx = clientX - drag.lastX;
    const double dy = clientY - drag.lastY;
    drag.lastX = clientX;
    drag.lastY = clientY;
    if (dx == 0 && dy == 0) return; // a resting pointer keeps the velocity the release coasts with
    // The velocity is a per-event delta, not scaled by time.
    drag.rotVelX = dx;
    drag.rotVelY = dy;
    applyRotateDelta(nodes, camera, viewHeightPx, dx, dy);
}

void endRotateDrag(RotateDragState& drag, OrbitControls& controls)
{
    if (!drag.rotateDragActive) return;
    drag.rotateDragActive = false;
    // The velocity is left as it is, so the globe coasts after release.
    controls.enabled = true;
}

bool updateRotateInertia(RotateDragState& drag, const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera,
                         double viewHeightPx)
{
    if (drag.rotateDragActive) return false;
    // Both components must fall below the threshold; a 14-pixel velocity with damping 0.88 takes
    // about 57 ticks.
    if (std::abs(drag.rotVelX) < ROT_STOP_VELOCITY && std::abs(drag.rotVelY) < ROT_STOP_VELOCITY) {
        drag.rotVelX = 0;
        drag.rotVelY = 0;
        return false;
    }
    applyRotateDelta(nodes, camera, viewHeightPx, drag.rotVelX, drag.rotVelY);
    drag.rotVelX *= ROT_DAMPING;
    drag.rotVelY *= ROT_DAMPING;
    return true;
}

void applyRotateImpulse(RotateDragState& drag, double velX, double velY)
{
    // Replaces any coast in progress rather than adding to it.
    drag.rotVelX = velX;
    drag.rotVelY = velY;
}

} // namespace interact

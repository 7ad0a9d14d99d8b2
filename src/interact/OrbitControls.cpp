/*
 * Implements the orbit controller. The input functions refuse a disabled controller or non-finite
 * numbers and otherwise add to the queued motion in OrbitControls; orbitControlsUpdate consumes
 * that queue once per tick. Each update applies a dampingFactor share of the queued orbit and pan
 * and keeps the rest to decay, applies the queued distance scale whole and resets it to 1, and
 * snaps tiny leftovers to zero. stopOrbitMotion empties the queue.
 */
#include "interact/OrbitControls.h"

#include <algorithm>
#include <cmath>

namespace interact {

namespace {

constexpr double POLE_EPSILON = 1e-6;   // keeps lookAt away from the exact poles
constexpr double MOTION_EPSILON = 1e-7; // queued motion below this is finished
// Distance factor of one notch at zoomSpeed 1.
constexpr double NOTCH_BASE = 0.95;

bool usable(double v)
{
    return std::isfinite(v);
}

} // namespace

double cameraDistance(const OrbitControls& controls, const gfx::PerspectiveCamera& camera)
{
    return double((camera.position - controls.target).length());
}

bool orbitControlsRotate(OrbitControls& controls, double dxPx, double dyPx, double viewHeightPx)
{
    if (!controls.enabled || !usable(dxPx) || !usable(dyPx)) return false;
    // A zero or negative height counts as 1 so the division stays finite.
    const double height = viewHeightPx > 0 ? viewHeightPx : 1.0;
    // With rotateSpeed 1 and an 800-pixel view, a 400-pixel drag queues π, half a turn; the minus
    // makes a rightward drag lower the azimuth.
    controls.pendingTheta -= 2 * std::numbers::pi * dxPx / height * controls.rotateSpeed;
    controls.pendingPhi -= 2 * std::numbers::pi * dyPx / height * controls.rotateSpeed;
    return true;
}

bool orbitControlsPan(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double dxPx, double dyPx,
                      double viewHeightPx)
{
    if (!controls.enabled || !usable(dxPx) || !usable(dyPx)) return false;
    const double height = viewHeightPx > 0 ? viewHeightPx : 1.0;
    // World size of one pixel at the target's depth.
    const double halfFov = camera.fov / 2 * std::numbers::pi / 180;
    // With distance 10, fov 60° and an 800-pixel view: 2·10·0.577/800 ≈ 0.0144 world units per
    // pixel.
    const double pixel = 2 * cameraDistance(controls, camera) * std::tan(halfFov) / height;
    const QVector3D right = camera.quaternion.rotatedVector(QVector3D(1, 0, 0));
    const QVector3D up = camera.quaternion.rotatedVector(QVector3D(0, 1, 0));
    // The target moves opposite the horizontal drag and with the downward one, so the scene
    // follows the pointer.
    controls.pendingPan += right * float(-dxPx * pixel * controls.panSpeed);
    controls.pendingPan += up * float(dyPx * pixel * controls.panSpeed);
    return true;
}

bool orbitControlsWheel(OrbitControls& controls, double notches)
{
    if (!controls.enabled || !usable(notches)) return false;
    // Two notches at zoomSpeed 0.5 give 0.95^1 = 0.95, closer; negative notches give a factor
    // above 1. Multiplying lets several events in one tick compound.
    controls.pendingScale *= std::pow(NOTCH_BASE, controls.zoomSpeed * notches);
    return true;
}

bool orbitControlsDollyDrag(OrbitControls& controls, double dyPx)
{
    // Dragging down 20 pixels gives -2 notches, so pendingScale grows by about 1.053 and the
    // camera moves away.
    return orbitControlsWheel(controls, -dyPx / DOLLY_PIXELS_PER_NOTCH);
}

bool orbitControlsPinch(OrbitControls& controls, double previousSpanPx, double spanPx)
{
    // Zero or negative spans are refused, keeping the ratio finite and positive.
    if (!controls.enabled || !usable(previousSpanPx) || !usable(spanPx) || previousSpanPx <= 0 || spanPx <= 0)
        return false;
    // Fingers spreading from 100 to 200 pixels give 0.5^0.5 ≈ 0.707, closer.
    controls.pendingScale *= std::pow(previousSpanPx / spanPx, controls.zoomSpeed);
    return true;
}

void orbitControlsUpdate(OrbitControls& controls, gfx::PerspectiveCamera& camera)
{
    // Damping 1 applies queued orbit and pan in one tick; 0 leaves them queued without ever
    // applying them.
    const double damping = std::clamp(controls.dampingFactor, 0.0, 1.0);
    const QVector3D offset = camera.position - controls.target;
    const double radius = double(offset.length());
    // A camera on the target has no direction, so +Z is assumed.
    QVector3D dir = radius < 1e-6 ? QVector3D(0, 0, 1) : offset / float(radius);

    const bool turning = controls.pendingTheta != 0 || controls.pendingPhi != 0;
    if (turning) {
        // Azimuth is measured from +Z toward +X and the polar angle from +Y, the inverse of the
        // direction built below.
        double theta = std::atan2(double(dir.x()), double(dir.z()));
        double phi = std::acos(std::clamp(double(dir.y()), -1.0, 1.0));
        theta += controls.pendingTheta * damping;
        phi += controls.pendingPhi * damping;
        const double lo = std::max(controls.minPolarAngle, POLE_EPSILON);
        const double hi = std::min(controls.maxPolarAngle, std::numbers::pi - POLE_EPSILON);
        // std::max(lo, hi) keeps the clamp range valid when the polar limits cross.
        phi = std::clamp(phi, lo, std::max(lo, hi));
        dir = QVector3D(float(std::sin(phi) * std::sin(theta)), float(std::cos(phi)),
                        float(std::sin(phi) * std::cos(theta)));
    }

    // A non-finite or non-positive scale counts as 1.
    const double scale =
        usable(controls.pendingScale) && controls.pendingScale > 0 ? controls.pendingScale : 1.0;
    // The 1e-6 floor lets a camera sitting on the target still move out.
    double distance = std::max(radius, 1e-6) * scale;
    // std::max keeps the clamp valid when maxDistance is below minDistance.
    distance =
        std::clamp(distance, controls.minDistance, std::max(controls.minDistance, controls.maxDistance));
    // A non-finite result keeps the current radius.
    if (!usable(distance)) distance = radius;

    const bool panning = !controls.pendingPan.isNull();
    controls.target += controls.pendingPan * float(damping);
    // A still camera on its rails is left bit for bit where it is (the redraw rule compares it).
    if (turning || panning || distance != radius) camera.position = controls.target + dir * float(distance);
    camera.lookAt(controls.target);

    // With damping 0.06, a queued turn of 1 applies 0.06 and keeps 0.94; 0.94^n falls below 1e-7
    // after about 260 ticks and is then zeroed.
    const double keep = 1 - damping;
    controls.pendingTheta *= keep;
    controls.pendingPhi *= keep;
    controls.pendingPan *= float(keep);
    if (std::abs(controls.pendingTheta) < MOTION_EPSILON) controls.pendingTheta = 0;
    if (std::abs(controls.pendingPhi) < MOTION_EPSILON) controls.pendingPhi = 0;
    if (controls.pendingPan.length() < MOTION_EPSILON) controls.pendingPan = QVector3D();
    // The scale was applied whole above, so nothing of it carries over.
    controls.pendingScale = 1;
}

void stopOrbitMotion(OrbitControls& controls)
{
    controls.pendingTheta = 0;
    controls.pendingPhi = 0;
    controls.pendingPan = QVector3D();
    controls.pendingScale = 1;
}

} // namespace interact

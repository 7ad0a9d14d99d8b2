#pragma once
// A scripted move of the camera and its orbit target together: 0.9 s with the morph's smoothstep
// easing (0.01 s with reduced motion). The camera's offset from the target swings along a great
// circle, so a flight between opposite sides of the target goes round it instead of through the
// Earth. The destination is read afresh every tick, so it may move while the flight plays (a point
// anchored on a turning globe, a zoom level whose distance a resize changes).

#include "gfx/Camera.h"
#include "interact/OrbitControls.h"

#include <QQuaternion>
#include <QVector3D>
#include <functional>
#include <optional>

namespace interact {

struct CameraFlight
{
    bool running = false;
    double elapsed = 0;
    double seconds = 0.9;
    QVector3D startPos;
    QVector3D startTarget;
    std::function<QVector3D()> toTarget;              // the destination target, read every tick
    std::function<QVector3D(const QVector3D&)> toPos; // the destination camera position, given the target
};

// Replaces a running flight, starting from wherever the camera is now. Switches the controller's
// input off until the flight ends.
void beginCameraFlight(CameraFlight& flight, OrbitControls& controls, const gfx::PerspectiveCamera& camera,
                       std::function<QVector3D()> toTarget, std::function<QVector3D(const QVector3D&)> toPos,
                       bool reducedMotion);

// Per tick, before the rotate inertia and the controller's update: moves the target and the camera.
// Returns whether a flight ran this tick; the last tick lands exactly and gives the input back.
bool updateCameraFlight(CameraFlight& flight, OrbitControls& controls, gfx::PerspectiveCamera& camera,
                        double deltaS);

// A drag took over: the camera stays where the flight left it and the controller's input is back.
void cancelCameraFlight(CameraFlight& flight, OrbitControls& controls);

// The offset from `from` to `to` at eased fraction k: the direction turned by k of the shortest
// rotation between them (any perpendicular axis when they are exactly opposite), the length
// interpolated linearly. A zero length counts as 1e-6.
QVector3D interpolateOffset(const QVector3D& from, const QVector3D& to, double k);

// The camera tool: 45° above the surface at worldPoint, approaching from the side the camera
// already faces so the view does not spin; keepDist keeps the present distance (aftershock view),
// otherwise the closest globe zoom's height along the slant.
QVector3D cameraToolPosition(const QVector3D& worldPoint, const gfx::PerspectiveCamera& camera,
                             const QVector3D& orbitTarget, std::optional<double> keepDist);

// How far from the globe's centre a circle of radiusKm on the surface, seen from straight above,
// fills the view's height with a margin (1.3 × the radius over half the vertical field of view),
// kept within the rails [minD, maxD].
double areaViewDistance(double radiusKm, double fovDeg, double minD, double maxD);

// Where the view ray through ndc first meets the globe's surface (the sphere of EARTH_RADIUS about
// the origin) or, on the flat map (morph at 0.5 or more), the map's plane; in world space.
std::optional<QVector3D> getGlobeHit(const gfx::PerspectiveCamera& camera,
                                     const QQuaternion& globeOrientation, double morph, QVector2D ndc);

} // namespace interact

#pragma once
// Our orbit-camera controller: the camera circles, pans and dollies around a target point with
// world +Y up. Input functions only queue motion; orbitControlsUpdate applies it once per tick,
// a share (dampingFactor) of the queued orbit and pan at a time so both glide to a stop, the
// dolly at once, and clamps the camera-to-target distance into the rails.

#include "gfx/Camera.h"

#include <QVector3D>
#include <limits>
#include <numbers>

namespace interact {

constexpr double ORBIT_DAMPING = 0.06;
constexpr double ORBIT_ZOOM_SPEED = 0.5; // touch screens and trackpads report large deltas
constexpr double ORBIT_PAN_SPEED = 0.5;
constexpr double ORBIT_ROTATE_SPEED = 1.0;
// Middle-button dolly: this many pixels of vertical drag count as one wheel notch.
constexpr double DOLLY_PIXELS_PER_NOTCH = 10.0;

struct OrbitControls
{
    QVector3D target;
    double minDistance = 0; // the rails
    double maxDistance = std::numeric_limits<double>::infinity();
    bool enabled = true; // gates the pointer, wheel and touch input below, not the update
    double dampingFactor = ORBIT_DAMPING;
    double rotateSpeed = ORBIT_ROTATE_SPEED;
    double zoomSpeed = ORBIT_ZOOM_SPEED;
    double panSpeed = ORBIT_PAN_SPEED;
    double minPolarAngle = 0;
    double maxPolarAngle = std::numbers::pi;

    // Motion queued by input and not yet applied.
    double pendingTheta = 0; // azimuth about +Y, radians
    double pendingPhi = 0;   // polar angle from +Y, radians
    QVector3D pendingPan;
    double pendingScale = 1; // distance factor
};

double cameraDistance(const OrbitControls& controls, const gfx::PerspectiveCamera& camera);

// Orbit by a pointer drag: one view height swings the camera 2π × rotateSpeed.
bool orbitControlsRotate(OrbitControls& controls, double dxPx, double dyPx, double viewHeightPx);
// Pan parallel to the screen so the point under the pointer follows it at the target's depth.
bool orbitControlsPan(OrbitControls& controls, const gfx::PerspectiveCamera& camera, double dxPx, double dyPx,
                      double viewHeightPx);
// Wheel: notches = angle delta / 120, positive (away from the user) comes closer. One notch
// scales the distance by 0.95^zoomSpeed.
bool orbitControlsWheel(OrbitControls& controls, double notches);
// Middle-button drag: dragging down moves away.
bool orbitControlsDollyDrag(OrbitControls& controls, double dyPx);
// Two-finger pinch: the span between the fingers before and after, in pixels.
bool orbitControlsPinch(OrbitControls& controls, double previousSpanPx, double spanPx);

// Applies the queued motion, clamps the distance into [minDistance, maxDistance] and aims the
// camera at the target. A controller with nothing queued and a camera on its rails leaves the
// camera exactly where it is.
void orbitControlsUpdate(OrbitControls& controls, gfx::PerspectiveCamera& camera);

// Drops the queued motion (a flight or a drag takes over the camera).
void stopOrbitMotion(OrbitControls& controls);

} // namespace interact

#pragma once
// A scripted turn of the globe to a new orientation: spherical interpolation over 0.9 s with the
// morph's smoothstep easing (0.01 s with reduced motion), the shorter way round. Started by the
// projection switch, the focus on a quake and the compass.

#include "interact/GlobeOrientation.h"

#include <QQuaternion>

namespace interact {

constexpr double CAMERA_FLIGHT_SECONDS = 0.9;
constexpr double CAMERA_FLIGHT_SECONDS_REDUCED = 0.01;

struct GlobeFlight
{
    bool running = false;
    double elapsed = 0;
    double seconds = CAMERA_FLIGHT_SECONDS;
    QQuaternion fromQ;
    QQuaternion toQ; // in the same hemisphere as fromQ
};

// Replaces a running flight. to is negated when that is the shorter way from from.
void startGlobeFlight(GlobeFlight& flight, const QQuaternion& from, const QQuaternion& to,
                      bool reducedMotion);

// Per tick, after the camera flight. Writes the globe orientation (and the quake group's) while
// the flight runs. Returns whether it was running this tick.
bool updateGlobeFlight(GlobeFlight& flight, const GlobeNodes& nodes, double deltaS);

// The focus flight's end: the globe turned from q until the surface point at (lat, lon) faces the
// camera, then north levelled, so it lands north up as after a drag. The camera does not move.
QQuaternion focusOrientation(const QQuaternion& q, double lat, double lon,
                             const gfx::PerspectiveCamera& camera);

// The compass's end: the tilt and roll removed (Euler angles in the order Y, X, Z with X and Z
// set to 0), keeping the turn about the polar axis, so the longitude in view stays.
QQuaternion northUpOrientation(const QQuaternion& q);

} // namespace interact

#pragma once
// A scripted turn of the globe to a new orientation: spherical interpolation over 0.9 s with the
// morph's smoothstep easing (0.01 s with reduced motion), the shorter way round. The projection
// switch starts one; so will the focus flight and the compass.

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

} // namespace interact

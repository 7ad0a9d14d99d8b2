/*
 * Drives a scripted turn of the globe between two orientations. startGlobeFlight stores normalised
 * end quaternions and the duration in GlobeFlight; updateGlobeFlight is then called each tick,
 * adds the tick's time, eases the raw fraction and writes the interpolated orientation through
 * setGlobeOrientation until the fraction reaches 1. focusOrientation and northUpOrientation
 * compute end orientations for such flights without writing anything.
 */
#include "interact/GlobeFlight.h"

#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"

#include <algorithm>
#include <cmath>

namespace interact {

void startGlobeFlight(GlobeFlight& flight, const QQuaternion& from, const QQuaternion& to, bool reducedMotion)
{
    flight.running = true;
    flight.elapsed = 0;
    flight.seconds = reducedMotion ? CAMERA_FLIGHT_SECONDS_REDUCED : CAMERA_FLIGHT_SECONDS;
    flight.fromQ = from.normalized();
    flight.toQ = to.normalized();
    // q and -q are the same rotation; a negative dot means slerp would take the long way, so toQ
    // is flipped (dot -0.3 becomes 0.3).
    if (QQuaternion::dotProduct(flight.fromQ, flight.toQ) < 0) flight.toQ = -flight.toQ;
}

bool updateGlobeFlight(GlobeFlight& flight, const GlobeNodes& nodes, double deltaS)
{
    if (!flight.running) return false;
    // Negative or non-finite tick lengths add nothing, so elapsed can never run backwards or
    // become NaN.
    flight.elapsed += std::isfinite(deltaS) ? std::max(deltaS, 0.0) : 0.0;
    // With seconds 0.9, elapsed 0.45 gives raw 0.5 and elapsed 1.2 gives raw 1.
    const double raw = std::min(1.0, flight.elapsed / flight.seconds);
    const double k = geo::easeMorph(raw);
    // The last tick writes toQ itself rather than a slerp, so the flight lands exactly on the
    // target.
    setGlobeOrientation(nodes,
                        raw >= 1 ? flight.toQ : QQuaternion::slerp(flight.fromQ, flight.toQ, float(k)));
    if (raw >= 1) flight.running = false;
    // True also on the tick that ends the flight.
    return true;
}

QQuaternion focusOrientation(const QQuaternion& q, double lat, double lon,
                             const gfx::PerspectiveCamera& camera)
{
    // Where the surface point now sits as seen from the globe centre at the world origin.
    const QVector3D a = q.rotatedVector(geo::pointOnSphere(lat, lon, 1)).normalized();
    // A camera at the centre gives no direction to face, so q is returned unchanged.
    if (camera.position.lengthSquared() < 1e-12f) return q;
    const QVector3D c = camera.position.normalized();
    // d swings the point onto the camera's direction and is applied after q in world space.
    QQuaternion d = QQuaternion::rotationTo(a, c);
    return levelNorth((d * q).normalized(), camera);
}

QQuaternion northUpOrientation(const QQuaternion& q)
{
    // Qt's Euler angles compose as yaw (Y) · pitch (X) · roll (Z), the order Y, X, Z.
    const QVector3D euler = q.normalized().toEulerAngles();
    return QQuaternion::fromAxisAndAngle(0, 1, 0, euler.y());
}

} // namespace interact

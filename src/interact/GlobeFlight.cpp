#include "interact/GlobeFlight.h"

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
    if (QQuaternion::dotProduct(flight.fromQ, flight.toQ) < 0) flight.toQ = -flight.toQ;
}

bool updateGlobeFlight(GlobeFlight& flight, const GlobeNodes& nodes, double deltaS)
{
    if (!flight.running) return false;
    flight.elapsed += std::isfinite(deltaS) ? std::max(deltaS, 0.0) : 0.0;
    const double raw = std::min(1.0, flight.elapsed / flight.seconds);
    const double k = geo::easeMorph(raw);
    setGlobeOrientation(nodes,
                        raw >= 1 ? flight.toQ : QQuaternion::slerp(flight.fromQ, flight.toQ, float(k)));
    if (raw >= 1) flight.running = false;
    return true;
}

} // namespace interact

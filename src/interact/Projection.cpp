/*
 * Passes the current globe orientation and zoom fraction into geo::setProjectionMode, starts a
 * globe flight from that orientation when the returned change asks for one, and reports whether
 * the projection changed.
 */
#include "interact/Projection.h"

#include "interact/ZoomRails.h"

namespace interact {

bool switchProjection(geo::MorphState& morph, bool flat, const OrbitControls& controls,
                      const gfx::PerspectiveCamera& camera, const GlobeNodes& nodes, GlobeFlight& flight,
                      bool reducedMotion)
{
    const QQuaternion orientation = globeOrientation(nodes);
    const geo::ProjectionChange change =
        geo::setProjectionMode(morph, flat, currentZoomFraction(controls, camera), orientation);
    if (change.globeFlightTo) startGlobeFlight(flight, orientation, *change.globeFlightTo, reducedMotion);
    return change.changed;
}

} // namespace interact

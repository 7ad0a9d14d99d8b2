#pragma once
// The projection switch with everything it starts: it holds the camera's zoom fraction through
// the morph and, when unrolling, turns the globe upright so the map ends north up with its
// printed side to the camera.

#include "geo/MorphDriver.h"
#include "gfx/Camera.h"
#include "interact/GlobeFlight.h"
#include "interact/GlobeOrientation.h"
#include "interact/OrbitControls.h"

namespace interact {

// For the toolbox buttons toolFlat and toolGlobe, the F key, the flat deep-link parameter and the
// headset's buttons. Returns whether the projection changed; if so the caller refreshes the
// globe-only settings rows (geo::globeOnlyRow) and the toolbox's active button.
bool switchProjection(geo::MorphState& morph, bool flat, const OrbitControls& controls,
                      const gfx::PerspectiveCamera& camera, const GlobeNodes& nodes, GlobeFlight& flight,
                      bool reducedMotion);

} // namespace interact

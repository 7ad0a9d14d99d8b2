#pragma once
// The Earth's outer and inner core as two faint shells at the centre of the globe; their size,
// opacity and visibility follow the depth scale and the flat-map morph (geo::coreVisuals).

#include "geo/DepthScale.h"
#include "gfx/Gfx.h"

namespace layers {

struct CoreShells
{
    gfx::NodePtr coreMesh;      // outer core shell
    gfx::NodePtr innerCoreMesh; // inner core shell, true scale only
};

// Both shells on one unit sphere, scaled by applyCoreVisuals.
CoreShells makeCoreShells();

void applyCoreVisuals(const CoreShells& shells, const geo::CoreVisuals& visuals);

} // namespace layers

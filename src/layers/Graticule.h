#pragma once
// The 10° latitude/longitude grid: meridians from −180° to 170° (none at +180°, which is −180°)
// and parallels from −80° to 80°, sampled every 2°, as one morphing line object just under the
// coastlines.

#include "layers/GeoLines.h"
#include "layers/LineMaterial.h"

namespace layers {

LinePoints graticulePoints();

// The graticule group (in the graticule draw band) holding the one line object.
gfx::NodePtr buildGraticule(FacingShadedMaterials& materials, geo::MorphRegistry& registry, double easedMorph,
                            bool showGraticule = true);

} // namespace layers

#pragma once
// The Earth's layers, in reading order:
//   LineMaterial.h      the facing-shaded line material (far-side darkening, pixel offsets)
//   GeoLines.h          polylines on the Earth -> morphing line objects (antimeridian-safe)
//   TopoJson.h          our TopoJSON reader: the land rings of a topology
//   Coastlines.h        three coastline levels, loaded lazily, swapped with hysteresis
//   PlateBoundaryData.h reading the plate-boundary GeoJSON block
//   PlateBoundaries.h   the plate boundaries as one line object
//   Atmosphere.h        the atmosphere rim and halo shaders
//   Graticule.h         the 10° latitude/longitude grid
//   Globe.h             makeGlobe: the globe group's children and their setters
//   StarSky.h           the fixed star sky around the scene
//   CoreShells.h        the outer and inner core shells
//   LayerOpacity.h      a layer's opacity factor over its materials, never compounding
//   Slabs.h             Slab2 subducting-slab sheets at their scene depth
//   SurfaceGrid.h       the 1° world grid skins share: colour ramps and the morphing skin
//   HeatFlow.h          the surface heat-flow skin
//   MassChange.h        the annual water-storage change skin, one year at a time
//   VolcanoData.h       the volcano catalogue and the live volcano events
//   Volcanoes.h         active and catalogue volcano cones, scaled with the quake markers
#include "layers/Atmosphere.h"
#include "layers/Coastlines.h"
#include "layers/CoreShells.h"
#include "layers/GeoLines.h"
#include "layers/Globe.h"
#include "layers/Graticule.h"
#include "layers/HeatFlow.h"
#include "layers/LayerOpacity.h"
#include "layers/LineMaterial.h"
#include "layers/MassChange.h"
#include "layers/PlateBoundaries.h"
#include "layers/PlateBoundaryData.h"
#include "layers/Slabs.h"
#include "layers/StarSky.h"
#include "layers/TopoJson.h"
#include "layers/VolcanoData.h"
#include "layers/Volcanoes.h"

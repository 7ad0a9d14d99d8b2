#pragma once
// The tectonic plate boundaries: the embedded model drawn as one morphing line object. Every
// boundary type is drawn alike. A block that is missing or fails to parse gives an empty layer.

#include "layers/LineMaterial.h"
#include "layers/PlateBoundaryData.h"

namespace layers {

inline const QString PLATE_BOUNDARY_PATH = QStringLiteral("/data/plate-boundaries.geojson");

struct PlateBoundaries
{
    gfx::NodePtr group;          // child of the globe group, in the plate-boundary draw band
    PlateBoundarySet collection; // empty when the block could not be read
    std::size_t lineCount = 0;
};

// Reads and parses the embedded block; a missing or broken block is an empty collection with
// the reason in its error.
PlateBoundaryCollection readPlateBoundaries(const QString& servedPath = PLATE_BOUNDARY_PATH);

// The plate-boundary group (visible = showPlateBoundaries) filled from the collection; lineCount
// tells how many segments it holds (0 for a broken block, whose reason is logged).
PlateBoundaries loadPlateBoundaries(PlateBoundaryCollection collection, FacingShadedMaterials& materials,
                                    geo::MorphRegistry& registry, double easedMorph,
                                    bool showPlateBoundaries);

} // namespace layers

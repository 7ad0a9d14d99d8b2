// The binary slab depth grids, and the sheets built from what was read.
#include "FuzzSupport.h"
#include "layers/Slabs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const layers::SlabFile file = layers::parseSlabFile(fuzz::bytesOf(data, size));
    const geo::DepthScale scale;
    if (!file) return 0;
    for (const layers::SlabGrid& grid : file->regions)
        layers::buildSlabRegionMesh(grid, scale, [](double km) { return QVector3D(float(km), 0, 0); });
    return 0;
}

// A TopoJSON land topology (the coastlines at every level of detail), decoded and built into the
// coastline's segments as the globe builds them. The shipped levels are seeds (links into assets/).
#include "FuzzSupport.h"
#include "layers/Coastlines.h"
#include "layers/TopoJson.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const QByteArrayView json = fuzz::bytesOf(data, size);
    const layers::TopologyRings decoded = layers::decodeTopologyLand(json);
    const layers::CoastlineBuild build = layers::buildCoastlineLevel(json);
    fuzz::check(decoded.ok() == build.ok(), "the coastline fails exactly when its topology does");
    // A refused topology gives nothing: a failed result holds no rings and no coastline.
    if (!decoded.ok()) return 0;
    const layers::GeoLines& rings = decoded->rings;
    // Bounded by the input: a ring point costs at least a comma of arc indices or of positions.
    fuzz::check(rings.pointCount() <= layers::MAX_ARC_USES * size + 1, "the rings are bounded by the file");
    for (std::size_t i = 0; i < rings.lineCount(); ++i) {
        const auto ring = rings.line(i);
        fuzz::check(!ring.empty() && ring.size() % 2 == 0, "a ring holds whole positions");
        for (double v : ring)
            fuzz::check(std::isfinite(v), "every position is a finite number");
    }
    fuzz::check(build->points.sphere.size() == build->points.flat.size(), "one flat vertex per globe vertex");
    fuzz::check(build->points.sphere.size() % 6 == 0, "whole segments");
    fuzz::check(build->ringCount <= rings.lineCount(), "no more coastline rings than rings");
    return 0;
}

// A USGS GeoJSON answer (summary feed, range query, aftershock query).
#include "FuzzSupport.h"
#include "quakes/QuakeParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    quakes::parseUsgsFeatures(fuzz::bytesOf(data, size).toByteArray());
    return 0;
}

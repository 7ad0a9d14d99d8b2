// A TopoJSON land topology (the coastlines at every level of detail).
#include "FuzzSupport.h"
#include "layers/TopoJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    layers::decodeTopologyLand(fuzz::bytesOf(data, size));
    return 0;
}

// The plate-boundary GeoJSON.
#include "FuzzSupport.h"
#include "layers/PlateBoundaryData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    // The result is discarded: only a crash or a sanitizer report counts as a finding.
    static_cast<void>(layers::parsePlateBoundaries(fuzz::bytesOf(data, size)));
    return 0;
}

// The Holocene volcano catalogue with its eruptions.
#include "FuzzSupport.h"
#include "layers/VolcanoData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    static_cast<void>(layers::parseVolcanoCatalogue(fuzz::bytesOf(data, size)));
    return 0;
}

// A QuakeML document (a file, or any provider's format=xml answer), read, written and read again.
#include "FuzzSupport.h"
#include "quakes/QuakeMl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const auto read = quakes::parseQuakeMl(fuzz::copyOf(data, size));
    if (!read.records.empty()) quakes::parseQuakeMl(quakes::writeQuakeMl(read.records));
    return 0;
}

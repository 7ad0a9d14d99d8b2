// An FDSN text answer (format=text) or file, read, written and read again.
#include "FuzzSupport.h"
#include "quakes/FdsnText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const auto read = quakes::parseFdsnText(fuzz::bytesOf(data, size));
    if (!read.records.empty()) quakes::parseFdsnText(quakes::writeFdsnText(read.records));
    return 0;
}

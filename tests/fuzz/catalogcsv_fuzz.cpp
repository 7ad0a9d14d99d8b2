// A catalogue CSV file (ComCat columns or any header naming the needed ones), read, written and
// read again.
#include "FuzzSupport.h"
#include "quakes/CsvCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const auto read = quakes::parseCatalogueCsv(fuzz::bytesOf(data, size));
    if (!read.records.empty()) quakes::parseCatalogueCsv(quakes::writeCatalogueCsv(read.records));
    return 0;
}

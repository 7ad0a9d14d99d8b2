// Any file offered for import: its format told from its content and its name, then read; and any
// provider answer taken as each format it may have been asked in.
#include "FuzzSupport.h"
#include "quakes/CatalogueFormats.h"
#include "quakes/FdsnProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const QByteArray bytes = fuzz::copyOf(data, size);
    for (const char* name : {"events", "events.csv", "events.txt", "events.xml", "events.geojson"})
        quakes::readCatalogueBytes(bytes, QString::fromLatin1(name));
    net::HttpResponse response;
    response.status = 200;
    response.body = bytes;
    for (const quakes::CatalogueFormat format : quakes::CATALOGUE_FORMATS)
        quakes::readFdsnAnswer(response, format, 100);
    return 0;
}

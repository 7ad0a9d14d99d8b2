// The gazetteer, and every name of what it read in every interface language.
#include "FuzzSupport.h"
#include "places/Gazetteer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const places::GazetteerParse parsed = places::parseGazetteer(fuzz::copyOf(data, size));
    if (!parsed.gazetteer) return 0;
    const places::Gazetteer& gazetteer = *parsed.gazetteer;
    for (const places::PlaceEntry& entry : gazetteer.all) {
        for (const QString& lang : gazetteer.langs)
            places::placeName(gazetteer, entry, lang);
        places::placeName(gazetteer, entry, QStringLiteral("xx"));
    }
    return 0;
}

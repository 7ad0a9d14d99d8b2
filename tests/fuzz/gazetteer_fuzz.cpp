// The gazetteer, and every name of what it read in every interface language.
#include "FuzzSupport.h"
#include "places/Gazetteer.h"

// Beyond not crashing, every gazetteer that is read must keep these promises, and any broken one
// aborts through fuzz::check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    const places::GazetteerParse parsed = places::parseGazetteer(fuzz::copyOf(data, size));
    // A refused file is a valid outcome and has nothing further to check.
    if (!parsed) return 0;
    const places::Gazetteer& gazetteer = *parsed;
    fuzz::check(gazetteer.langs.size() <= places::MAX_GAZETTEER_LANGS, "a bounded number of languages");
    for (const places::PlaceEntry& entry : gazetteer.all) {
        // Each place has at least one name and never more names than there are languages.
        fuzz::check(!entry.names.isEmpty() && entry.names.size() <= gazetteer.langs.size(),
                    "at most one name per language");
        for (const QString& lang : gazetteer.langs)
            fuzz::check(!places::placeName(gazetteer, entry, lang).isEmpty(), "never an empty label");
        // A language outside the list has no assertion; the lookup only has to return without
        // crashing.
        places::placeName(gazetteer, entry, QStringLiteral("xx"));
    }
    return 0;
}

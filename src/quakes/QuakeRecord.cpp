#include "quakes/QuakeRecord.h"

namespace quakes {

FeatureList makeFeatureList(std::vector<QuakeRecord> records)
{
    return std::make_shared<const std::vector<QuakeRecord>>(std::move(records));
}

void packTexts(std::vector<QuakeRecord>& records)
{
    TextStoreWriter writer;
    for (QuakeRecord& r : records) {
        r.id = writer.add(r.id.utf8());
        r.place = writer.add(r.place.utf8());
        r.url = writer.addPage(r.url.utf8(), r.id);
    }
    writer.finish();
}

FeatureList emptyFeatureList()
{
    static const FeatureList empty = std::make_shared<const std::vector<QuakeRecord>>();
    return empty;
}

} // namespace quakes

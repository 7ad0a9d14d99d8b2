#include "quakes/QuakeRecord.h"

namespace quakes {

FeatureList makeFeatureList(std::vector<QuakeRecord> records)
{
    return std::make_shared<const std::vector<QuakeRecord>>(std::move(records));
}

FeatureList emptyFeatureList()
{
    static const FeatureList empty = std::make_shared<const std::vector<QuakeRecord>>();
    return empty;
}

} // namespace quakes

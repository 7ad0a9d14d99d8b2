// The merge of a live feed: a USGS body, a NUL byte and an EMSC body, each read by its reader and
// merged as the feed merges them; the result is checked against the rule one pair at a time.
#include "FuzzSupport.h"
#include "quakes/QuakeFetch.h"
#include "quakes/QuakeMerge.h"
#include "quakes/QuakeParse.h"

#include <algorithm>

namespace {

constexpr std::size_t PAIRWISE_CHECK_LIMIT = 4'000'000;

bool sameRecord(const quakes::QuakeRecord& a, const quakes::QuakeRecord& b)
{
    return a.id() == b.id() && a.timeMs == b.timeMs &&
           (a.lon == b.lon || (a.lon != a.lon && b.lon != b.lon)) &&
           (a.lat == b.lat || (a.lat != a.lat && b.lat != b.lat));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    static const QUrl pageBase(QStringLiteral("https://www.seismicportal.example/"));
    const QByteArrayView input = fuzz::bytesOf(data, size);
    const qsizetype nul = input.indexOf('\0');
    const QByteArray usgsBody = (nul < 0 ? input : input.first(nul)).toByteArray();
    const QByteArray emscBody = nul < 0 ? QByteArray() : input.sliced(nul + 1).toByteArray();

    quakes::ParseResult usgs = quakes::parseUsgsFeatures(usgsBody);
    quakes::ParseResult emsc = quakes::parseEmscFeatures(emscBody, pageBase);
    const quakes::FetchResult primary{quakes::makeFeatureList(std::move(usgs.records)), usgs.error};
    const quakes::FeatureList secondary =
        emsc.ok() ? quakes::makeFeatureList(std::move(emsc.records)) : quakes::emptyFeatureList();
    const quakes::FetchResult merged = quakes::mergeWithSupplement(primary, secondary);
    if (!primary.ok()) {
        fuzz::check(!merged.ok() && merged.features == primary.features,
                    "a USGS failure is handed on as it is");
        return 0;
    }
    fuzz::check(merged.ok(), "a merge of two readable answers succeeds");
    const auto& p = *primary.features;
    const auto& s = *secondary;
    const auto& m = *merged.features;
    fuzz::check(m.size() >= p.size() && m.size() <= p.size() + s.size(),
                "the merge neither loses nor invents records");
    for (std::size_t i = 0; i < p.size(); ++i)
        fuzz::check(sameRecord(m[i], p[i]), "every USGS record first, in its order");

    // Each secondary record is kept, in order, exactly when it duplicates no primary record; for
    // large inputs (the pairwise rule would take seconds), only that they are kept in order.
    std::size_t next = p.size();
    if (p.size() * s.size() > PAIRWISE_CHECK_LIMIT) {
        for (const quakes::QuakeRecord& r : s)
            if (next < m.size() && sameRecord(m[next], r)) ++next;
        fuzz::check(next == m.size(), "the kept EMSC records in their order");
        return 0;
    }
    for (const quakes::QuakeRecord& r : s) {
        const bool duplicate = std::any_of(p.begin(), p.end(), [&](const quakes::QuakeRecord& q) {
            const qint64 a = quakes::timeOrZero(q), b = quakes::timeOrZero(r);
            return (a >= b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a)) <=
                       std::uint64_t(quakes::DUP_TIME_WINDOW_MS) &&
                   quakes::quakeDistanceKm(q.lon, q.lat, r.lon, r.lat) <= quakes::DUP_DISTANCE_KM;
        });
        if (duplicate) continue;
        fuzz::check(next < m.size() && sameRecord(m[next], r),
                    "a record that duplicates none is kept in order");
        ++next;
    }
    fuzz::check(next == m.size(), "no other record is kept");
    return 0;
}

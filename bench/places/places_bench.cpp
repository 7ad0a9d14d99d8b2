// Speed of the place search and of the nearby-places query over the whole embedded gazetteer:
// one keystroke of the search field, and the label query at the widest reach.

#include "host/EmbeddedFiles.h"
#include "places/Gazetteer.h"
#include "places/NearbyPlaces.h"
#include "places/PlaceSearch.h"

#include <benchmark/benchmark.h>

namespace {

const places::Gazetteer& gazetteer()
{
    static const places::Gazetteer g = [] {
        const auto body = host::readEmbeddedFile(QString::fromLatin1(places::PLACES_PATH));
        return body ? places::parseGazetteer(*body).valueOr(places::Gazetteer{}) : places::Gazetteer{};
    }();
    return g;
}

void BM_ParseGazetteer(benchmark::State& state)
{
    const auto body = host::readEmbeddedFile(QString::fromLatin1(places::PLACES_PATH));
    if (!body) return state.SkipWithError("places.json is not embedded");
    for (auto _ : state) {
        auto parsed = places::parseGazetteer(*body);
        if (!parsed) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body->size());
}
BENCHMARK(BM_ParseGazetteer)->Unit(benchmark::kMillisecond);

// One keystroke: the query folded, every key of every entry scored, the hits ranked.
void BM_SearchKeystroke(benchmark::State& state)
{
    const places::Gazetteer& g = gazetteer();
    if (g.all.empty()) return state.SkipWithError("no gazetteer");
    const QString queries[] = {QStringLiteral("i"), QStringLiteral("ist"), QStringLiteral("istanbul"),
                               QString::fromUtf8("Türkiye"), QString::fromUtf8("北京")};
    const QString& q = queries[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(places::searchPlaces(g, q));
    state.SetLabel(q.toStdString());
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The label query at the widest reach (900 km) round a busy place, the cache defeated each time.
void BM_NearbyPlacesWidest(benchmark::State& state)
{
    const places::Gazetteer& g = gazetteer();
    if (g.all.empty()) return state.SkipWithError("no gazetteer");
    places::NearbyCache cache;
    for (auto _ : state) {
        cache.key.reset();
        benchmark::DoNotOptimize(places::nearbyPlaces(g, 41.0, 29.0, 900, true, cache));
    }
}
BENCHMARK(BM_NearbyPlacesWidest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

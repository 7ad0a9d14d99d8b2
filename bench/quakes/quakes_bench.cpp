// Speed of the earthquake data path: parsing USGS bodies, merging the supplement, and a year of
// range queries end to end against the fake services on 127.0.0.1.

#include "quakes/QuakeFetch.h"
#include "quakes/QuakeMerge.h"
#include "quakes/QuakeParse.h"

#include "FakeServices.h"
#include "UsgsBodies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <random>

namespace {

void BM_ParseUsgs(benchmark::State& state)
{
    const QByteArray body = makeUsgsBody(int(state.range(0)));
    for (auto _ : state) {
        auto result = quakes::parseUsgsFeatures(body);
        if (!result.ok() || result.records.size() != std::size_t(state.range(0)))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.counters["bodyMB"] = double(body.size()) / 1e6;
}
// A day, a week and a month of worldwide data of all magnitudes.
BENCHMARK(BM_ParseUsgs)->Arg(350)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor under the parse on this machine: simdjson's structure scan of the same body (the first
// pass every reading of it makes, kernel chosen for this CPU at run time), with nothing walked.
void BM_UsgsStructureScan(benchmark::State& state)
{
    const QByteArray body = makeUsgsBody(int(state.range(0)));
    const simdjson::padded_string padded(body.constData(), std::size_t(body.size()));
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        simdjson::ondemand::document doc;
        if (parser.iterate(padded).get(doc)) state.SkipWithError("scan failed");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_UsgsStructureScan)->Arg(10000)->Unit(benchmark::kMillisecond);

std::vector<quakes::QuakeRecord> randomRecords(int count, unsigned seed, qint64 spanMs)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lon(-180.0, 180.0), lat(-70.0, 70.0);
    std::uniform_int_distribution<qint64> time(1704067200000, 1704067200000 + spanMs);
    std::vector<quakes::QuakeRecord> records(static_cast<std::size_t>(count));
    for (auto& r : records) {
        r.timeMs = time(rng);
        r.lon = lon(rng);
        r.lat = lat(rng);
        r.mag = 2.0;
    }
    return records;
}

void BM_DedupeMerge(benchmark::State& state)
{
    // The records of a month; a fifth of the supplement duplicates USGS events.
    const qint64 month = qint64(30) * 86400000;
    const auto usgs = randomRecords(int(state.range(0)), 1, month * (state.range(0) / 20000));
    auto emsc = randomRecords(int(state.range(1)), 2, month * (state.range(0) / 20000));
    for (std::size_t i = 0; i < emsc.size(); i += 5) {
        emsc[i] = usgs[(i * 7) % usgs.size()];
        emsc[i].timeMs = *emsc[i].timeMs + 30000;
        emsc[i].lat += 0.2;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(quakes::dedupeMergedQuakes(usgs, emsc));
}
BENCHMARK(BM_DedupeMerge)->Args({20000, 5000})->Args({200000, 50000})->Unit(benchmark::kMillisecond);

// The worst case of a scan along time: every record of both catalogues at one instant, none a
// duplicate. Arg 0: 20,000 + 20,000 spread over the globe; arg 1: two crowds of 20,000 each within
// 10 km, 150 km apart (each crowd near enough to the other to be looked at, too far to match).
void BM_DedupeMergeOneInstant(benchmark::State& state)
{
    const qint64 instant = 1704067200000;
    std::mt19937 rng(3);
    const auto at = [&](double lon, double lat) {
        quakes::QuakeRecord r;
        r.timeMs = instant;
        r.lon = lon;
        r.lat = lat;
        return r;
    };
    std::uniform_real_distribution<double> near(-0.045, 0.045);
    std::vector<quakes::QuakeRecord> usgs, emsc;
    for (int i = 0; i < 20000; ++i) {
        if (state.range(0) == 0) {
            // A grid 0.9° by 3.2°; the supplement half a step east and 1.6° (178 km) north of it.
            const double lon = -180 + 0.9 * (i % 400), lat = -80 + 3.2 * (i / 400);
            usgs.push_back(at(lon, lat));
            emsc.push_back(at(lon + 0.45, lat + 1.6));
        } else {
            usgs.push_back(at(near(rng), near(rng)));
            emsc.push_back(at(1.35 + near(rng), near(rng)));
        }
    }
    std::size_t kept = 0;
    for (auto _ : state) {
        const auto merged = quakes::dedupeMergedQuakes(usgs, emsc);
        kept = merged.size() - usgs.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_DedupeMergeOneInstant)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// fetchRangeFeatures for 365 days: 15 USGS and 15 EMSC requests at once over loopback HTTP,
// each chunk answered with `range(0)` USGS events and a tenth as many EMSC events.
void BM_FetchRangeYear(benchmark::State& state)
{
    FakeServices fake;
    if (!fake.start()) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    const QByteArray usgsBody = makeUsgsBody(int(state.range(0)));
    const QByteArray emscBody = makeEmscBody(int(state.range(0) / 10));
    fake.setHandler([&](const FakeServices::Request& request) -> std::optional<FakeServices::Reply> {
        return FakeServices::Reply::json(request.service == FakeServices::Service::EmscQuery ? emscBody
                                                                                             : usgsBody);
    });
    net::Endpoints endpoints;
    endpoints.usgs = endpoints.emsc = fake.baseUrl();
    quakes::QuakeData data(endpoints);
    std::size_t records = 0;
    for (auto _ : state) {
        bool done = false;
        quakes::fetchRangeFeatures(data, QStringLiteral("2023-01-01"), QStringLiteral("2024-01-01"),
                                   std::nullopt, [&](const quakes::FetchResult& result) {
                                       done = true;
                                       records = result.features->size();
                                       if (!result.ok()) state.SkipWithError("range failed");
                                   });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        fake.clearRequests();
    }
    state.counters["records"] = double(records);
    state.SetBytesProcessed(int64_t(state.iterations()) * 15 * (usgsBody.size() + emscBody.size()));
}
BENCHMARK(BM_FetchRangeYear)->Arg(1000)->Arg(9000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

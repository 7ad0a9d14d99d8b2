/*
 * Times the conversion of one million random hypocentres into 3-D positions through a single
 * default depth scale, and reports the conversions per second as items processed.
 */
#include "geo/DepthScale.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Hypocentre
{
    double lat, lon, depthKm;
};

void BM_LatLonDepthToVector3(benchmark::State& state)
{
    const auto n = size_t(state.range(0));
    // A fixed seed makes every run convert the same points, so figures from different runs
    // compare.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), depth(-5, 750);
    std::vector<Hypocentre> points(n);
    for (auto& p : points)
        p = {lat(rng), lon(rng), depth(rng)};
    std::vector<QVector3D> out(n);
    geo::DepthScale scale;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            out[i] = geo::latLonDepthToVector3(scale, points[i].lat, points[i].lon, points[i].depthKm);
        // The escape and the clobber keep the stores to `out` from being dropped as unused, so
        // each pass really writes all n positions.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are iterations times n, so the rate is points converted per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_LatLonDepthToVector3)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

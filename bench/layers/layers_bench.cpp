// Reading and building the coastline levels and the plate boundaries from the embedded files.
#include "layers/Coastlines.h"
#include "layers/PlateBoundaries.h"
#include "layers/TopoJson.h"

#include "host/EmbeddedFiles.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray embedded(const char* path)
{
    return host::readEmbeddedFile(QString::fromUtf8(path)).value_or(QByteArray());
}

void decodeLevel(benchmark::State& state)
{
    const QByteArray bytes = embedded(layers::COAST_LEVELS[std::size_t(state.range(0))].path);
    std::size_t points = 0;
    for (auto _ : state) {
        const layers::TopologyRings rings = layers::decodeTopologyLand(bytes);
        points = rings.rings.pointCount();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Decoding plus the segment pairs on the globe and the flat map.
void buildLevel(benchmark::State& state)
{
    const QByteArray bytes = embedded(layers::COAST_LEVELS[std::size_t(state.range(0))].path);
    std::size_t vertices = 0;
    for (auto _ : state) {
        const layers::CoastlineBuild build = layers::buildCoastlineLevel(bytes);
        vertices = build.points.vertexCount();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = double(vertices);
}

// Everything a level costs on the thread that adds it: the line object and its morph entry.
void addLevelToScene(benchmark::State& state)
{
    const layers::CoastlineBuild build =
        layers::buildCoastlineLevel(embedded(layers::COAST_LEVELS[std::size_t(state.range(0))].path));
    layers::FacingShadedMaterials materials;
    for (auto _ : state) {
        state.PauseTiming();
        layers::LinePoints points = build.points;
        geo::MorphRegistry registry;
        state.ResumeTiming();
        auto node = layers::makeMorphingLineFromPts(std::move(points),
                                                    layers::makeCoastlineMaterial(materials), registry, 0);
        benchmark::DoNotOptimize(node);
    }
}

void plateBoundaries(benchmark::State& state)
{
    const QByteArray bytes = embedded("/data/plate-boundaries.geojson");
    for (auto _ : state) {
        layers::FacingShadedMaterials materials;
        geo::MorphRegistry registry;
        auto plates =
            layers::loadPlateBoundaries(layers::parsePlateBoundaries(bytes), materials, registry, 0, true);
        benchmark::DoNotOptimize(plates.lineCount);
    }
}

} // namespace

BENCHMARK(decodeLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(buildLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(addLevelToScene)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(plateBoundaries)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

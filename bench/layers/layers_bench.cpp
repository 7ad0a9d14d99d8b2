// Reading and building the coastline levels, the plate boundaries, the slab sheets and the two
// surface skins from the embedded files.
#include "layers/Coastlines.h"
#include "layers/HeatFlow.h"
#include "layers/MassChange.h"
#include "layers/PlateBoundaries.h"
#include "layers/Slabs.h"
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
        points = rings->rings.pointCount();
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
        vertices = build->points.vertexCount();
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
        layers::LinePoints points = build->points;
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

// The whole slab layer as the first switch-on (and every depth-scale change) builds it: the file
// read, every region's sheet, the meshes and their morph entries.
void slabMeshes(benchmark::State& state)
{
    const QByteArray bytes = embedded("/data/slab2.bin");
    const geo::DepthScale scale;
    const layers::DepthColorFn color = [](double km) { return QVector3D(float(km / 700), 0.5f, 0.5f); };
    std::size_t meshes = 0;
    for (auto _ : state) {
        layers::SlabLayer layer = layers::makeSlabLayer();
        geo::MorphRegistry registry;
        const base::Result<void> loaded = layers::loadSlabLayer(
            layer, [&](const QString&) { return std::optional(bytes); }, scale, registry, 0, color);
        meshes = layer.group->children.size();
        const bool ok = loaded.ok();
        benchmark::DoNotOptimize(ok);
    }
    state.counters["meshes"] = double(meshes);
}

// Decoding the Base64 block and painting its 64,800 cells.
void heatFlowTexture(benchmark::State& state)
{
    const QByteArray text = embedded("/data/heatflow-grid.b64");
    for (auto _ : state) {
        const QImage image = layers::heatFlowImage(layers::decodeHeatFlowGrid(text).value_or(QByteArray()));
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One step of the year slider: one frame painted into the image.
void graceYearTexture(benchmark::State& state)
{
    const layers::GraceRead read = layers::readGraceFrames(embedded("/data/grace-annual.bin"));
    QImage image = layers::emptyGridImage();
    int year = 0;
    for (auto _ : state) {
        layers::paintGraceFrame(image, *read, year);
        year = (year + 1) % int(read->years.size());
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(slabMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(heatFlowTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(graceYearTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(buildLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(addLevelToScene)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(plateBoundaries)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

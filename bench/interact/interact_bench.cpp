// The morph driver while the projection changes and once it has settled, and one rotate-drag step.
#include "geo/MorphDriver.h"
#include "interact/RotateDrag.h"
#include "interact/ZoomRails.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The size of the coarsest coastline level (about 5,100 points, drawn as line pairs) plus a
// 64 x 32 sphere surface, each registered as one entry.
struct MorphScene
{
    geo::DepthScale scale;
    geo::MorphState state;
    geo::MorphRegistry registry;
    gfx::PerspectiveCamera camera{50, 16.0f / 9, 0.1f, 1000};
    interact::OrbitControls controls;
    geo::MorphHooks hooks;

    MorphScene()
    {
        constexpr int POINTS = 5100;
        std::vector<float> sphere, flat;
        sphere.reserve(POINTS * 6);
        flat.reserve(POINTS * 6);
        auto add = [&](double lat, double lon) {
            const QVector3D s = geo::surfacePoint(lat, lon);
            const QVector3D f = geo::flatPoint(scale, lat, lon, 0, geo::SURFACE_LINE_LIFT);
            sphere.insert(sphere.end(), {s.x(), s.y(), s.z()});
            flat.insert(flat.end(), {f.x(), f.y(), f.z()});
        };
        for (int i = 0; i < POINTS; ++i) {
            const double t = i * 0.37;
            add(60 * std::sin(t * 0.11), std::fmod(t * 7.1, 360) - 180);
            add(60 * std::sin((t + 0.37) * 0.11), std::fmod((t + 0.37) * 7.1, 360) - 180);
        }
        geo::collapseAntimeridianSegments(flat);
        auto lines = std::make_shared<gfx::Geometry>();
        lines->setAttribute("position", sphere, 3);
        geo::registerMorph(registry, lines, std::move(sphere), std::move(flat), 0);
        geo::registerSphereSurfaceMorph(registry, scale, gfx::makeSphereGeometry(5, 64, 32), 0);

        camera.position = QVector3D(0, 4, 16);
        camera.lookAt({});
        hooks.applyZoomRails = interact::morphRailsHook(controls, camera);
        geo::updateFlatMorph(state, registry, 0, false, hooks);
    }
};

void morphStep(benchmark::State& bench)
{
    MorphScene scene;
    scene.state.morphZoomFraction = 0.3;
    scene.state.flatMorphTarget = 1;
    for (auto _ : bench) {
        scene.state.flatMorph = 0.5; // mid-change, every iteration a full pass
        benchmark::DoNotOptimize(
            geo::updateFlatMorph(scene.state, scene.registry, 1.0 / 60, false, scene.hooks));
    }
    bench.counters["vertices"] = double(10200 + 65 * 33);
}
BENCHMARK(morphStep)->Unit(benchmark::kMicrosecond);

void settledMorphTick(benchmark::State& bench)
{
    MorphScene scene;
    for (auto _ : bench)
        benchmark::DoNotOptimize(
            geo::updateFlatMorph(scene.state, scene.registry, 1.0 / 60, false, scene.hooks));
}
BENCHMARK(settledMorphTick);

void rotateDragStep(benchmark::State& bench)
{
    auto globe = gfx::makeGroup("globe");
    auto quakes = gfx::makeGroup("quakeGroup");
    const interact::GlobeNodes nodes{globe.get(), quakes.get()};
    gfx::PerspectiveCamera camera{50, 16.0f / 9, 0.1f, 1000};
    camera.position = QVector3D(0, 0, 12);
    camera.lookAt({});
    for (auto _ : bench) {
        interact::applyRotateDelta(nodes, camera, 900, 3, 1);
        benchmark::DoNotOptimize(globe->quaternion);
    }
}
BENCHMARK(rotateDragStep);

} // namespace

BENCHMARK_MAIN();

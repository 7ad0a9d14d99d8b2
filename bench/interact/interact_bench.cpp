// The morph driver while the projection changes and once it has settled, one rotate-drag step, one
// camera-flight tick and one compass readout.
#include "geo/MorphDriver.h"
#include "interact/CameraFlight.h"
#include "interact/Compass.h"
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

    // Builds the same scene for every benchmark that uses it: one line entry holding a globe copy
    // and a flat copy of each point, then a 64 × 32 sphere entry, then one zero-time morph update
    // with the zoom-rails hook installed.
    MorphScene()
    {
        constexpr int POINTS = 5100;
        std::vector<float> sphere, flat;
        sphere.reserve(POINTS * 6);
        flat.reserve(POINTS * 6);
        // Each call appends one point to both arrays, so `sphere` and `flat` stay the same length,
        // three floats per point.
        auto add = [&](double lat, double lon) {
            const QVector3D s = geo::surfacePoint(lat, lon);
            const QVector3D f = geo::flatPoint(scale, lat, lon, 0, geo::SURFACE_LINE_LIFT);
            sphere.insert(sphere.end(), {s.x(), s.y(), s.z()});
            flat.insert(flat.end(), {f.x(), f.y(), f.z()});
        };
        // Each pass adds a segment pair, the point at t and the point 0.37 further along the same
        // curve, giving 2 × 5,100 = 10,200 points; latitude stays within ±60 and, since t is never
        // negative, fmod keeps longitude in [-180, 180).
        for (int i = 0; i < POINTS; ++i) {
            const double t = i * 0.37;
            add(60 * std::sin(t * 0.11), std::fmod(t * 7.1, 360) - 180);
            add(60 * std::sin((t + 0.37) * 0.11), std::fmod((t + 0.37) * 7.1, 360) - 180);
        }
        // Only the flat copy goes through this, before it is registered.
        geo::collapseAntimeridianSegments(flat);
        auto lines = std::make_shared<gfx::Geometry>();
        lines->setAttribute("position", sphere, 3);
        geo::registerMorph(registry, lines, std::move(sphere), std::move(flat), 0);
        geo::registerSphereSurfaceMorph(registry, scale, gfx::makeSphereGeometry(5, 64, 32), 0);

        camera.position = QVector3D(0, 4, 16);
        camera.lookAt({});
        hooks.applyZoomRails = interact::morphRailsHook(controls, camera);
        // A zero time step, so the scene starts from the state the registry and hooks give it
        // rather than part-way through a change.
        geo::updateFlatMorph(state, registry, 0, false, hooks);
    }
};

void morphStep(benchmark::State& bench)
{
    MorphScene scene;
    scene.state.morphZoomFraction = 0.3;
    scene.state.flatMorphTarget = 1;
    // `flatMorph` is put back to 0.5 each pass while the target is 1, so the timed update never
    // arrives and every iteration moves all the vertices.
    for (auto _ : bench) {
        scene.state.flatMorph = 0.5; // mid-change, every iteration a full pass
        benchmark::DoNotOptimize(
            geo::updateFlatMorph(scene.state, scene.registry, 1.0 / 60, false, scene.hooks));
    }
    // The 10,200 line points plus 65 × 33, the vertex grid of a sphere with 64 by 32 segments.
    bench.counters["vertices"] = double(10200 + 65 * 33);
}
BENCHMARK(morphStep)->Unit(benchmark::kMicrosecond);

// The target is never changed here, so this times the tick that finds no change under way.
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
        // The same delta is applied every pass, so the globe's quaternion keeps turning and no
        // pass repeats a finished state.
        interact::applyRotateDelta(nodes, camera, 900, 3, 1);
        benchmark::DoNotOptimize(globe->quaternion);
    }
}
BENCHMARK(rotateDragStep);

// A camera flight mid-way, its destination an anchored point re-read every tick.
void cameraFlightTick(benchmark::State& bench)
{
    gfx::PerspectiveCamera camera{50, 16.0f / 9, 0.1f, 1000};
    camera.position = QVector3D(0, 4, 16);
    camera.lookAt({});
    interact::OrbitControls controls;
    interact::CameraFlight flight;
    // The destination is (0, 0, 5) turned 30° about the vertical axis, returned afresh each time
    // the flight reads it.
    const QQuaternion spin = QQuaternion::fromAxisAndAngle(0, 1, 0, 30);
    for (auto _ : bench) {
        // A new flight begins only when none is running or half a second has passed, from the same
        // camera position and target each time, so the timed update always lands mid-flight.
        if (!flight.running || flight.elapsed > 0.5) {
            camera.position = QVector3D(0, 4, 16);
            controls.target = {};
            interact::beginCameraFlight(
                flight, controls, camera, [&spin] { return spin.rotatedVector(QVector3D(0, 0, 5)); },
                [](const QVector3D& t) { return t * 1.2f; }, false);
        }
        interact::updateCameraFlight(flight, controls, camera, 1.0 / 60);
        benchmark::DoNotOptimize(camera.position);
    }
}
BENCHMARK(cameraFlightTick);

// The compass on a still view (the usual tick) and on a turning one.
void compassTick(benchmark::State& bench)
{
    gfx::PerspectiveCamera camera{50, 16.0f / 9, 0.1f, 1000};
    camera.position = QVector3D(0, 4, 16);
    camera.lookAt({});
    interact::NorthIndicator indicator;
    // Arg 0 keeps the globe still; arg 1 turns it.
    const bool turning = bench.range(0) != 0;
    QQuaternion globe;
    const QQuaternion step = QQuaternion::fromAxisAndAngle(1, 0, 0, 0.5f);
    for (auto _ : bench) {
        // Each pass adds another half degree about the x axis, so the axis handed to the compass
        // changes on every call.
        if (turning) globe = step * globe;
        benchmark::DoNotOptimize(
            interact::updateNorthIndicator(indicator, interact::northAxis(globe, camera, 0)));
    }
}
BENCHMARK(compassTick)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();

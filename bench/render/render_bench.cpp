// Marker batches, the facing pass, sorting and ray picking at a month (20,000), a year (200,000)
// and a catalogue (10^6) of worldwide events, and the whole path from a month's body to a drawn
// frame. No GL context: what is timed is the CPU side.
#include "quakes/QuakeMerge.h"
#include "quakes/QuakeParse.h"
#include "render/Facing.h"
#include "render/Picking.h"

#include "../quakes/UsgsBodies.h"
#include "WorldwideEvents.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using benchdata::NOW_MS;
using benchdata::worldwideEvents;

struct Setup
{
    render::QuakeVisuals quakes;
    render::QuakeBuildContext ctx;
    Setup()
    {
        render::initQuakeVisuals(quakes, gfx::makeGroup("quakeGroup"), gfx::makeGroup("pulseGroup"), false);
        ctx.wallNowMs = NOW_MS;
    }
};

void BM_BuildQuakes(benchmark::State& state)
{
    Setup s;
    const quakes::FeatureList events = worldwideEvents(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(render::buildQuakes(s.quakes, s.ctx, events));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildQuakes)->Arg(20'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// What the first pick after a build adds: the batch's picking index, from its instance data.
void BM_BuildMarkerIndex(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0))));
    const render::MarkerLayer& layer = s.quakes.markers.quakeLayers.at(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(render::MarkerIndex(layer.sphereAttr->data, layer.flatAttr->data,
                                                     layer.radiusAttr->data, s.quakes.markers.recordSlots));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildMarkerIndex)->Arg(20'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The first build into fresh memory: a new layer for every build, so no buffer is reused and
// every page is touched for the first time.
void BM_BuildQuakesCold(benchmark::State& state)
{
    const quakes::FeatureList events = worldwideEvents(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Setup>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(render::buildQuakes(s->quakes, s->ctx, events));
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildQuakesCold)->Arg(20'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

render::FacingInput facingInput(double clockMs, QVector3D camPos)
{
    render::FacingInput in;
    in.camPos = camPos;
    in.clockMs = clockMs;
    return in;
}

// Every frame a new camera position: a full pass (the sort is throttled and mostly skipped).
void BM_FacingFullPass(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0)), 50));
    double clock = 0;
    render::updateQuakeFacing(s.quakes, facingInput(clock, {0, 4, 16}));
    for (auto _ : state) {
        clock += 1; // stays inside one sort interval after the first frame
        const float angle = float(clock) * 0.001f;
        benchmark::DoNotOptimize(render::updateQuakeFacing(
            s.quakes, facingInput(1, {16 * std::sin(angle), 4, 16 * std::cos(angle)})));
    }
}
BENCHMARK(BM_FacingFullPass)->Arg(20'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A camera that keeps turning at 60 frames a second: every frame is a facing pass and about one
// frame in sixteen also takes a sort (or, where sorting runs elsewhere, swaps its result in).
void BM_CameraMove(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0)), 50));
    double clock = 0;
    render::updateQuakeFacing(s.quakes, facingInput(clock, {0, 4, 16}));
    for (auto _ : state) {
        clock += 16;
        const float angle = float(clock) * 0.0001f;
        benchmark::DoNotOptimize(render::updateQuakeFacing(
            s.quakes, facingInput(clock, {16 * std::sin(angle), 4, 16 * std::cos(angle)})));
    }
}
BENCHMARK(BM_CameraMove)->Arg(20'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One step of the globe-to-map morph with every event loaded: what the morph driver does to the
// markers and connectors, and the facing pass of that frame.
void BM_MorphStep(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0)), 50));
    double clock = 0, raw = 0;
    render::updateQuakeFacing(s.quakes, facingInput(clock, {0, 4, 16}));
    for (auto _ : state) {
        raw = raw >= 1 ? 0 : raw + 1.0 / 54; // 0.9 s at 60 frames a second
        const double m = geo::easeMorph(raw);
        render::applyMarkerMorph(s.quakes.markers, m);
        render::FacingInput in = facingInput(clock += 16, {0, 4, 16});
        in.morph = raw;
        in.easedMorph = m;
        benchmark::DoNotOptimize(render::updateQuakeFacing(s.quakes, in));
    }
}
BENCHMARK(BM_MorphStep)->Arg(20'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The two passes of a large set's sort that run on the UI thread: the one that starts the worker
// (it copies the slots and opacities) and the one that swaps the finished buffers in. The worker
// is given three seconds in between, untimed; `swapped` is the share of swaps that landed.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_WorkerSortPasses(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0)), 50));
    double clock = 0;
    int swapped = 0;
    double startMs = 0, swapMs = 0;
    render::updateQuakeFacing(s.quakes, facingInput(clock, {0, 4, 16})); // the pass after the build
    std::this_thread::sleep_for(std::chrono::seconds(3));
    render::updateQuakeFacing(s.quakes, facingInput(clock += 16, {0, 4, 16}));
    for (auto _ : state) {
        clock += 1000;
        const float angle = float(clock) * 0.0001f;
        const QVector3D camPos(16 * std::sin(angle), 4, 16 * std::cos(angle));
        const double t0 = threadCpuMs();
        render::updateQuakeFacing(s.quakes, facingInput(clock, camPos));
        const double t1 = threadCpuMs();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.ResumeTiming();
        const double t2 = threadCpuMs();
        swapped += render::updateQuakeFacing(s.quakes, facingInput(clock + 16, camPos)).sorted;
        startMs += t1 - t0;
        swapMs += threadCpuMs() - t2;
    }
    const double n = double(state.iterations());
    state.counters["swapped"] = swapped / n;
    state.counters["startCpuMs"] = startMs / n;
    state.counters["swapCpuMs"] = swapMs / n;
}
BENCHMARK(BM_WorkerSortPasses)->Arg(1'000'000)->Iterations(5)->Unit(benchmark::kMillisecond);

// Signature unchanged and no fresh events: the pass compares and returns.
void BM_FacingIdle(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0))));
    render::updateQuakeFacing(s.quakes, facingInput(0, {0, 4, 16}));
    render::updateQuakeFacing(s.quakes, facingInput(1000, {0, 4, 16})); // settles the pending sort
    double clock = 2000;
    for (auto _ : state)
        benchmark::DoNotOptimize(render::updateQuakeFacing(s.quakes, facingInput(clock += 16, {0, 4, 16})));
}
BENCHMARK(BM_FacingIdle)->Arg(20'000)->Unit(benchmark::kMicrosecond);

void BM_SortQuakeMarkers(benchmark::State& state)
{
    Setup s;
    render::buildQuakes(s.quakes, s.ctx, worldwideEvents(int(state.range(0))));
    float angle = 0;
    for (auto _ : state) {
        angle += 0.1f;
        render::sortQuakeMarkers(s.quakes.markers, QMatrix4x4(),
                                 {16 * std::sin(angle), 4, 16 * std::cos(angle)});
    }
}
BENCHMARK(BM_SortQuakeMarkers)->Arg(20'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A ray pick as the hover pass makes it, through the batches' indices (range 1: 1) or passing over
// every marker as before the indices (0); range 2 is the morph in percent.
// The ray from {0, 4, 16} hits markers near the globe's face; the tap fallback looks for the
// nearest projected centre within 30 px of the view's middle.
struct PickSetup : Setup
{
    explicit PickSetup(const benchmark::State& state)
    {
        render::buildQuakes(quakes, ctx, worldwideEvents(int(state.range(0))));
        render::applyMarkerMorph(quakes.markers, geo::easeMorph(double(state.range(2)) / 100));
        quakes.markers.indexedPicking = state.range(1) == 1;
        // The first pick makes the indices; what is timed is every pick after it.
        render::pickQuakeOnRay(quakes.markers, {QMatrix4x4(), 0.3, 0}, {{0, 4, 16}, {0, 0, -1}});
    }
};

void BM_PickQuakeOnRay(benchmark::State& state)
{
    PickSetup s(state);
    const render::QuakePickFrame frame{QMatrix4x4(), 0.3, double(state.range(2)) / 100};
    const gfx::Ray ray{{0, 4, 16}, QVector3D(0.01f, -0.25f, -1).normalized()};
    for (auto _ : state)
        benchmark::DoNotOptimize(render::pickQuakeOnRay(s.quakes.markers, frame, ray));
}
BENCHMARK(BM_PickQuakeOnRay)
    ->ArgsProduct({{20'000, 1'000'000}, {0, 1}, {0}})
    ->Args({1'000'000, 1, 40})
    ->Args({1'000'000, 1, 100})
    ->Unit(benchmark::kMicrosecond);

// A ray that passes just above the globe's limb: it comes near the markers there and hits none.
void BM_PickQuakeOnRayMiss(benchmark::State& state)
{
    PickSetup s(state);
    const render::QuakePickFrame frame{QMatrix4x4(), 0.3, 0};
    const gfx::Ray ray{{0, 4, 16}, QVector3D(0.33f, -0.25f, -1).normalized()};
    for (auto _ : state)
        benchmark::DoNotOptimize(render::pickQuakeOnRay(s.quakes.markers, frame, ray));
}
BENCHMARK(BM_PickQuakeOnRayMiss)
    ->ArgsProduct({{20'000, 1'000'000}, {0, 1}, {0}})
    ->Unit(benchmark::kMicrosecond);

void BM_TapFallback(benchmark::State& state)
{
    PickSetup s(state);
    gfx::PerspectiveCamera camera(50, 1440.0f / 900, 0.1f, 1000);
    camera.position = {0, 4, 16};
    camera.lookAt({0, 0, 0});
    camera.updateProjection();
    const QRectF view(0, 0, 1440, 900);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            render::quakeNearestToScreenPoint(s.quakes.markers, QMatrix4x4(), camera, view, {720, 450}));
}
BENCHMARK(BM_TapFallback)->ArgsProduct({{20'000, 1'000'000}, {0, 1}, {0}})->Unit(benchmark::kMicrosecond);

// The whole path of a month: the USGS body parsed, the EMSC supplement parsed and merged in, the
// set built into markers and one facing pass.
void BM_MonthPipeline(benchmark::State& state)
{
    const QByteArray usgsBody = makeUsgsBody(int(state.range(0)));
    const QByteArray emscBody = makeEmscBody(int(state.range(0) / 10));
    const QUrl emscBase(QStringLiteral("https://www.seismicportal.eu"));
    Setup s;
    double clock = 0;
    for (auto _ : state) {
        const auto usgs = quakes::parseUsgsFeatures(usgsBody);
        const auto emsc = quakes::parseEmscFeatures(emscBody, emscBase);
        const auto merged = quakes::makeFeatureList(quakes::dedupeMergedQuakes(usgs.records, emsc.records));
        render::buildQuakes(s.quakes, s.ctx, merged);
        benchmark::DoNotOptimize(render::updateQuakeFacing(s.quakes, facingInput(clock += 16, {0, 4, 16})));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (usgsBody.size() + emscBody.size()));
}
BENCHMARK(BM_MonthPipeline)->Arg(10'000)->Unit(benchmark::kMillisecond);

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap held per loaded event once 10^6 events are parsed, kept and drawn (records, texts, marker
// records, instance and connector buffers, and the buffers the far-to-near sort keeps for the next
// one); the body itself is released.
void BM_MemoryPerEvent(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = heapInUse();
        quakes::FeatureList events;
        {
            const QByteArray body = makeUsgsBody(n);
            auto parsed = quakes::parseUsgsFeatures(body);
            events = quakes::makeFeatureList(std::move(parsed.records));
        }
        const std::size_t parsed = heapInUse();
        auto s = std::make_unique<Setup>();
        // A day after the last event: a catalogue, none of it fresh (no beams, pulses or labels).
        s->ctx.wallNowMs = USGS_BODY_FIRST_MS + n * USGS_BODY_STEP_MS + 86'400'000;
        render::buildQuakes(s->quakes, s->ctx, events);
        const std::size_t built = heapInUse();
        // Until the first far-to-near order is swapped in and the buffers it replaced are released:
        // what that sort keeps for the next one stays.
        double clock = 0;
        for (int tries = 0; tries < 600; ++tries) {
            if (render::updateQuakeFacing(s->quakes, facingInput(clock += 1000, {0, 4, 16})).sorted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (s->quakes.markers.released.valid()) s->quakes.markers.released.wait();
        const std::size_t sorted = heapInUse();
        state.counters["bytesPerEvent"] = double(sorted - before) / n;
        state.counters["records"] = double(parsed - before) / n;
        state.counters["markers"] = double(built - parsed) / n;
        state.counters["sort"] = double(sorted - built) / n;
        s.reset();
        events.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemoryPerEvent)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "app/FrameLoop.h"

#include <benchmark/benchmark.h>

namespace {

// A tick of a still scene between heartbeats: the whole cost of deciding not to draw.
void BM_TickThatDoesNotDraw(benchmark::State& state)
{
    app::FrameState frame;
    const app::FrameSignature still = {0, 4, 16, 0, 0, 0, 1, 1, 50, 0, 0, 0, 1, 1440, 900};
    app::frameNeeded(frame, 1000, {}, still);
    qint64 now = 1001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::advanceFrameClock(frame, now));
        const bool draw = app::frameNeeded(frame, now, {}, still);
        benchmark::DoNotOptimize(draw);
        frame.lastRender = now; // stay between heartbeats
    }
}
BENCHMARK(BM_TickThatDoesNotDraw);

} // namespace

BENCHMARK_MAIN();

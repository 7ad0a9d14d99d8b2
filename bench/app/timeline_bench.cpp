// Time navigation end to end: a year picked on the timeline, from the request to the markers
// drawn, against the fake services on 127.0.0.1; and playback through 30 days already cached.

#include "app/MarkerOwner.h"
#include "app/World.h"
#include "app/quakelayer/QuakeLayer.h"
#include "app/timeline/Timeline.h"
#include "quakes/DayCache.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeParse.h"
#include "ui/I18n.h"

#include "../quakes/UsgsBodies.h"
#include "FakeServices.h"
#include "RecordingProgress.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

struct Rig
{
    explicit Rig(const QUrl& services)
        : world(false), data([&] {
              net::Endpoints endpoints;
              endpoints.usgs = endpoints.emsc = services;
              return endpoints;
          }()),
          layer(world, data, markers, i18n, progress), timeline(world, data, layer, markers, i18n, progress)
    {
        world.scene = app::initScene(QSize(1440, 900));
        layer.init();
    }

    app::World world;
    quakes::QuakeData data;
    ui::I18n i18n;
    RecordingProgress progress;
    app::MarkerOwner markers;
    app::QuakeLayer layer;
    app::Timeline timeline;
};

// 365 days: 15 USGS and 15 EMSC requests, each USGS piece holding `range(0)` events, merged,
// put in place and drawn as one layer.
void BM_YearPickToMarkers(benchmark::State& state)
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
    Rig rig(fake.baseUrl());
    std::size_t markers = 0;
    for (auto _ : state) {
        bool done = false;
        rig.timeline.loadCustomRange(timeline::yearPeriod(2023), QStringLiteral("2023"), std::nullopt,
                                     [&] { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        markers = rig.layer.visuals().markers.quakeRecords.size();
        fake.clearRequests();
    }
    state.counters["markers"] = double(markers);
}
BENCHMARK(BM_YearPickToMarkers)->Arg(1000)->Arg(9000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 30 days played from the day cache (each day `range(0)` events, a trail of 7 days redrawn per day),
// without the waits between days.
void BM_ReplayThirtyCachedDays(benchmark::State& state)
{
    Rig rig(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    const QDate first(2024, 5, 1);
    const auto parsed = quakes::parseUsgsFeatures(makeUsgsBody(int(state.range(0))));
    for (int d = 0; d < 32; ++d)
        quakes::setCachedDay(rig.data.dayCache, quakes::dayCacheKey(first.addDays(d)),
                             quakes::makeFeatureList(parsed.records));
    std::size_t markers = 0;
    for (auto _ : state) {
        for (int d = 0; d < 30; ++d)
            rig.timeline.loadDayData(first.addDays(d), 1);
        markers = rig.layer.visuals().markers.quakeRecords.size();
    }
    state.counters["markersAtEnd"] = double(markers);
    state.counters["days/s"] =
        benchmark::Counter(30.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayThirtyCachedDays)->Arg(400)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The coverage line of every load would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

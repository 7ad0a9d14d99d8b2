// The running window while a service fails in every way of tests/support/ServiceFaults.h: the
// live feed, the supplement, a period and an aftershock query each meet every fault in turn. The
// application keeps running and drawing, the status line says what failed, what was on screen
// stays (except after a failed live feed, which leaves an empty globe by design), and memory
// stays within the request's limit.
#include "AppWindowRun.h"
#include "ProcessMemory.h"
#include "QuakeFeatures.h"
#include "ServiceFaults.h"

#include "quakes/QuakeData.h"

#include <QDateTime>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;
using Reply = FakeServices::Reply;
using Service = FakeServices::Service;

namespace {

constexpr qint64 DAY_MS = 86400000;
constexpr qint64 MB = 1024 * 1024;

struct FaultRun : Window
{
    const qint64 mainMs = QDateTime::currentMSecsSinceEpoch() - 3 * DAY_MS;
    const QByteArray feed =
        collection({feature("big", 6.8, mainMs, "Big Valley, CA", -117.6, 35.7),
                    feature("small", 4.4, mainMs + DAY_MS, "Small Hills, CA", -119.5, 37.0)});

    FaultRun() { serveGood(); }
    // Short time-outs for the faults, set once start-up is over: the fake answers on the window's
    // thread, which start-up keeps busy for seconds when drawing in software.
    void shortenTimeOuts()
    {
        quakes::QuakeData& data = vellora->quakeData();
        data.usgsStallTimeoutMs = 3000;
        data.usgsTimeoutMs = 6000;
        data.emscTimeoutMs = 3000;
    }
    void serveGood()
    {
        fake.reset();
        fake.answer(Service::UsgsFeed, Reply::json(feed));
        fake.answer(Service::EmscQuery, Reply::json(collection({})));
        fake.answer(Service::UsgsQuery, Reply::json(feed));
    }

    QString statusKey() { return vellora->status().key(); }
    QString statusText() { return vellora->shell().stats()->statusText(); }
    bool settled() { return !vellora->status().loading() && statusKey() != QLatin1String("status_loading"); }
    QStringList shownIds()
    {
        QStringList ids;
        for (const render::MarkerRecord& r : records())
            if (r.quake) ids << r.quake->id();
        return ids;
    }
    bool visible(const char* name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The live week, loaded and drawn as it is when the service works.
    // A second try is allowed: the fake answers on the window's thread, which the previous fault
    // (a 300 MB body on a loaded machine) may still keep busy past a short time-out.
    bool liveWeekShown()
    {
        serveGood();
        for (int attempt = 0; attempt < 2; ++attempt) {
            vellora->quakeLayer().loadFeed(QStringLiteral("all_week"));
            if (!QTest::qWaitFor([&] { return settled(); }, WAIT_MS)) return false;
            if (statusKey() == QLatin1String("status_records")) return records().size() == 2;
        }
        return false;
    }
    // Frames are still drawn: the window answers a redraw.
    bool stillDrawing()
    {
        int swapped = 0;
        const auto c = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] { ++swapped; });
        window()->update();
        const bool ok = QTest::qWaitFor([&] { return swapped > 0; }, WAIT_MS);
        QObject::disconnect(c);
        return ok;
    }
};

// A request the window makes, with the fault served to it: how it is started, and what the
// window must show once it has failed.
struct WindowRequest
{
    const char* name;
    Service service;
    std::function<void(FaultRun&)> start;
    std::function<bool(FaultRun&)> failed; // the window has taken the failure in
    std::function<void(FaultRun&, const QStringList& before)> check;
};

const std::vector<WindowRequest>& windowRequests()
{
    static const std::vector<WindowRequest> requests = {
        {"live feed", Service::UsgsFeed,
         [](FaultRun& run) { run.vellora->quakeLayer().loadFeed(QStringLiteral("all_week")); },
         [](FaultRun& run) { return run.settled(); },
         [](FaultRun& run, const QStringList&) {
             EXPECT_EQ(run.statusKey(), "status_error_fetch");
             EXPECT_EQ(run.statusText(), QStringLiteral("⚠️ Couldn't fetch the earthquake data"));
             EXPECT_TRUE(run.records().empty()) << "a failed live feed leaves an empty globe";
         }},
        {"supplement", Service::EmscQuery,
         [](FaultRun& run) { run.vellora->quakeLayer().loadFeed(QStringLiteral("all_week")); },
         [](FaultRun& run) { return run.settled(); },
         [](FaultRun& run, const QStringList& before) {
             // Invisible to the user: the USGS records alone.
             EXPECT_EQ(run.statusText(), QStringLiteral("USGS · 2 records"));
             EXPECT_EQ(run.shownIds(), before);
         }},
        {"period", Service::UsgsQuery, [](FaultRun& run) { run.vellora->timeline().showTrailingDays(7); },
         [](FaultRun& run) { return run.settled(); },
         [](FaultRun& run, const QStringList& before) {
             EXPECT_EQ(run.statusKey(), "status_error_period");
             EXPECT_EQ(run.statusText(), QStringLiteral("⚠️ Couldn't fetch data for this period"));
             EXPECT_EQ(run.shownIds(), before);
         }},
        {"aftershocks", Service::UsgsQuery,
         [](FaultRun& run) {
             const int big = run.recordOf("Big Valley");
             ASSERT_GE(big, 0);
             run.vellora->selection().selectFocusedQuake(*run.records()[std::size_t(big)].quake, big);
             ASSERT_TRUE(QTest::qWaitFor([&] { return run.visible("aftershock_btn"); }, WAIT_MS));
             QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershock_btn"));
         },
         [](FaultRun& run) {
             return run.settled() && run.vellora->aftershocks().bar().text() == "Could not load aftershocks";
         },
         [](FaultRun& run, const QStringList& before) {
             EXPECT_EQ(run.vellora->aftershocks().bar().text(), "Could not load aftershocks");
             EXPECT_EQ(run.statusKey(), "aftershock_error");
             EXPECT_EQ(run.statusText(), QStringLiteral("Could not load aftershocks"));
             EXPECT_FALSE(run.vellora->aftershocks().mode());
             EXPECT_EQ(run.shownIds(), before);
             QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("aftershockExit"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return !run.visible("aftershockBar"); }, WAIT_MS));
             run.vellora->selection().close();
         }},
    };
    return requests;
}

} // namespace

TEST(WindowFaults, EveryRequestMeetsEveryFaultAndTheWindowCarriesOn)
{
    FaultRun run;
    ASSERT_TRUE(run.ready());
    run.shortenTimeOuts();
    for (const WindowRequest& request : windowRequests()) {
        for (const ServiceFault& fault : serviceFaults(collection({}))) {
            SCOPED_TRACE(std::string(request.name) + ", " + fault.name);
            ASSERT_TRUE(run.liveWeekShown());
            const QStringList before = run.shownIds();
            run.fake.answer(request.service, fault.reply);
            processmemory::resetPeakRss();
            const qint64 rssBefore = processmemory::rssBytes();
            request.start(run);
            ASSERT_TRUE(QTest::qWaitFor([&] { return request.failed(run); }, WAIT_MS));
            request.check(run, before);
            const qint64 grown = processmemory::peakRssBytes() - rssBefore;
            EXPECT_LT(grown, quakes::EVENT_SERVICE_MAX_BODY_BYTES + 96 * MB)
                << "grew by " << grown / MB << " MB";
            EXPECT_TRUE(run.stillDrawing());
        }
    }
}

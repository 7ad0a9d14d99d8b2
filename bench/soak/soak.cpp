// The soak: the whole application in this process, driven by a script for a long time against the
// fake services on 127.0.0.1, while its resident memory, the day cache and the cost of its frames
// are sampled. Not a test: run it by hand (bench/soak/run) and record the figures in RESULTS.md.
//
//   vellora_soak [MINUTES] [CSV] [--sample-seconds S] [--fail-every N] [--day-cache-days D]
//   vellora_soak --day-cost
//
// Default 30 minutes, one row per sample (every 30 s unless told) into CSV. With --fail-every N
// the fake fails every Nth request it is sent, whatever the service, with the next of the faults
// of tests/support/ServiceFaults.h in turn (all but the 300 MB body, whose cost the fault table
// measures and which would only show here as a passing peak in whichever sample it met).
// --day-cost prints what a cached day of these answers costs on the heap, and exits.
// --day-cache-days sets the day cache's bound (else the machine's, up to 4,000 days, more than
// a soak of a few hours stores), to see memory once that cache is full and evicting.
//
// The script, one step every STEP_MS, round and round: each live feed, the last 30 days, a month
// and a week of a random past year, playback forward for a while, the flat map and back, and the
// next interface language. The fake answers each range with EVENTS_PER_DAY events a day.

#include "app/App.h"
#include "app/timeline/Timeline.h"
#include "app/view/ViewControl.h"
#include "gfx/SurfaceFormat.h"
#include "quakes/DayCache.h"
#include "quakes/IsoDates.h"
#include "quakes/QuakeParse.h"
#include "timeline/Periods.h"
#include "ui/LanguageModel.h"
#include "ui/Shell.h"

#include "FakeServices.h"
#include "ProcessMemory.h"
#include "ServiceFaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSurfaceFormat>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

constexpr int EVENTS_PER_DAY = 60;
constexpr int STEP_MS = 4000;
constexpr int DEFAULT_SAMPLE_S = 30;
constexpr int REDRAW_MS = 50; // a frame asked for every 50 ms, so frames are drawn all along

// A day of events along the Pacific rim, the same for the same day.
QByteArray eventsOfDays(const QDate& start, const QDate& end)
{
    QByteArrayList features;
    for (QDate d = start; d < end; d = d.addDays(1)) {
        QRandomGenerator rnd(quint32(d.toJulianDay()));
        const qint64 midnight = QDateTime(d, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        for (int i = 0; i < EVENTS_PER_DAY; ++i) {
            const double k = rnd.generateDouble();
            const double lat = k < 0.3   ? -40 + 50 * rnd.generateDouble()
                               : k < 0.6 ? 30 + 15 * rnd.generateDouble()
                                         : -25 + 20 * rnd.generateDouble();
            const double lon = k < 0.3   ? -78 + 10 * rnd.generateDouble()
                               : k < 0.6 ? 135 + 10 * rnd.generateDouble()
                                         : 165 + 15 * rnd.generateDouble();
            const int depths[] = {10, 35, 80, 150, 300, 550};
            features << QStringLiteral(R"({"type":"Feature","id":"s%1-%2","properties":{"mag":%3,)"
                                       R"("place":"Soak region %2","time":%4,"type":"earthquake"},)"
                                       R"("geometry":{"type":"Point","coordinates":[%5,%6,%7]}})")
                            .arg(d.toJulianDay())
                            .arg(i)
                            .arg(1 + 5.5 * rnd.generateDouble(), 0, 'f', 1)
                            .arg(midnight + qint64(rnd.bounded(86400)) * 1000)
                            .arg(lon)
                            .arg(lat)
                            .arg(depths[rnd.bounded(6)])
                            .toUtf8();
        }
    }
    return R"({"type":"FeatureCollection","features":[)" + features.join(',') + "]}";
}

// The cost of each frame from the start of its synchronisation to its swap, as the window
// reports them (on whichever thread renders).
class FrameClock
{
  public:
    explicit FrameClock(QQuickWindow* window)
    {
        m_clock.start();
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                const std::lock_guard lock(m_mutex);
                m_syncStart = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const std::lock_guard lock(m_mutex);
                if (m_syncStart >= 0) m_costsMs.push_back(double(m_clock.nsecsElapsed() - m_syncStart) / 1e6);
                m_syncStart = -1;
            },
            Qt::DirectConnection);
    }
    // The costs since the last call.
    std::vector<double> take()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_costsMs, {});
    }

  private:
    std::mutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_syncStart = -1;
    std::vector<double> m_costsMs;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// What the C heap has handed out and not had back (glibc): the resident set less what the heap
// keeps free for later, the code, the mapped files and the driver's buffers.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
}

// What a day of EVENTS_PER_DAY events costs in the day cache: a thousand days read as the
// application reads them and stored, the heap before and after.
int printDayCost()
{
    constexpr int DAYS = 1000;
    quakes::DayCache cache;
    cache.capacity = DAYS;
    const QDate first(2001, 1, 1);
    const double before = heapInUseMb();
    for (int i = 0; i < DAYS; ++i) {
        const QDate day = first.addDays(i);
        quakes::ParseResult parsed = quakes::parseUsgsFeatures(eventsOfDays(day, day.addDays(1)));
        quakes::setCachedDay(cache, quakes::dayCacheKey(day),
                             quakes::makeFeatureList(std::move(parsed.records)));
    }
    const double perDayKb = (heapInUseMb() - before) * 1024.0 / DAYS;
    std::printf("a cached day of %d events: %.1f KB of heap (%d days, %.1f MB)\n", EVENTS_PER_DAY, perDayKb,
                int(cache.days.size()), perDayKb * DAYS / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the application's own main(): one thread runs the interface, the scene and all logic.
    qputenv("QSG_RENDER_LOOP", "basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat::setDefaultFormat(gfx::openGL33CoreFormat());
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vellora-soak"));
    QStringList positional;
    int sampleSeconds = DEFAULT_SAMPLE_S;
    int failEvery = 0;
    int dayCacheDays = 0;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        int* const option = arg == QLatin1String("--sample-seconds")   ? &sampleSeconds
                            : arg == QLatin1String("--fail-every")     ? &failEvery
                            : arg == QLatin1String("--day-cache-days") ? &dayCacheDays
                                                                       : nullptr;
        if (option && i + 1 < args.size()) {
            bool ok = false;
            *option = args[++i].toInt(&ok);
            if (!ok || *option < (option == &sampleSeconds ? 1 : 0)) {
                std::fprintf(stderr, "%s wants a whole number, not %s\n", qPrintable(arg),
                             qPrintable(args[i]));
                return 2;
            }
        } else if (arg == QLatin1String("--day-cost")) {
            return printDayCost();
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "usage: vellora_soak [MINUTES] [CSV] [--sample-seconds S] [--fail-every N] "
                                 "[--day-cache-days D] [--day-cost]\n");
            return 2;
        } else {
            positional << arg;
        }
    }
    const double minutes = positional.size() > 0 ? positional[0].toDouble() : 30;
    QFile csv(positional.size() > 1 ? positional[1] : QStringLiteral("soak.csv"));
    if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csv.fileName()));
        return 1;
    }
    csv.write("minute,rss_mb,heap_mb,day_cache_days,all_features,frames,frame_median_ms,frame_p95_ms,steps,"
              "requests,"
              "failed\n");

    FakeServices fake;
    qint64 requestCount = 0;
    qint64 failedCount = 0;
    fake.setHandler([&](const FakeServices::Request& request) -> std::optional<FakeServices::Reply> {
        const QDate today = QDate::currentDate();
        std::optional<FakeServices::Reply> good;
        switch (request.service) {
        case FakeServices::Service::UsgsFeed:
            good = FakeServices::Reply::json(eventsOfDays(today.addDays(-6), today.addDays(1)));
            break;
        case FakeServices::Service::UsgsQuery: {
            const auto start = quakes::parseIsoDate(request.queryValue(QStringLiteral("starttime")).left(10));
            const auto end = quakes::parseIsoDate(request.queryValue(QStringLiteral("endtime")).left(10));
            good = FakeServices::Reply::json(start && end ? eventsOfDays(*start, *end)
                                                          : eventsOfDays(today, today));
            break;
        }
        case FakeServices::Service::EmscQuery:
            good = FakeServices::Reply::json(R"({"type":"FeatureCollection","features":[]})");
            break;
        default:
            break; // the volcano fixture
        }
        ++requestCount;
        if (failEvery == 0 || requestCount % failEvery != 0) return good;
        std::vector<ServiceFault> faults = serviceFaults(good ? *good->body : fake.fixtureBody(request));
        std::erase_if(faults, [](const ServiceFault& f) { return f.reply.streamBytes > 0; });
        const ServiceFault& fault = faults[std::size_t(failedCount++) % faults.size()];
        std::fprintf(stderr, "soak: request %lld (%s) answered with: %s\n",
                     static_cast<long long>(requestCount), qPrintable(request.path), fault.name);
        return fault.reply;
    });
    if (!fake.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const QString base = fake.baseUrl().toString();
    app::CommandLine options;
    options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
    options.windowSize = QSize(1440, 900);
    options.lang = QStringLiteral("en");
    app::App vellora(options);
    if (!vellora.start()) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    if (dayCacheDays > 0) vellora.quakeData().dayCache.capacity = dayCacheDays;
    FrameClock frames(vellora.window());

    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, vellora.window(), [&] { vellora.window()->update(); });
    redraw.start(REDRAW_MS);

    const QStringList feeds = {"all_day", "all_week", "2.5_week", "all_month"};
    const QStringList langs = {"en", "tr", "es", "zh", "hi", "ru", "pt", "fr"};
    QRandomGenerator rnd(17);
    int step = 0;
    bool flat = false;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, vellora.window(), [&] {
        app::Timeline& timeline = vellora.timeline();
        switch (step % 8) {
        case 0:
            vellora.quakeLayer().loadFeed(feeds[(step / 8) % feeds.size()]);
            break;
        case 1:
            timeline.showTrailingDays(30);
            break;
        case 2: {
            const int year = 1990 + int(rnd.bounded(35));
            timeline.loadCustomRange(timeline::monthPeriod(year, int(rnd.bounded(12))),
                                     QStringLiteral("month"), std::nullopt);
            break;
        }
        case 3: // playback from a random past day; it runs through this and the next step
            timeline.stopPlayback();
            timeline.playback().setPlayDate(QDate(2000 + int(rnd.bounded(25)), 1 + int(rnd.bounded(12)), 1));
            timeline.playback().play(1);
            break;
        case 5:
            timeline.stopPlayback();
            flat = !flat;
            vellora.view().setProjectionMode(flat);
            break;
        case 6:
            vellora.shell().language()->applyLanguage(langs[(step / 8) % langs.size()]);
            break;
        case 7: {
            const auto weeks = timeline::weekBoxesOfMonth(1995 + int(rnd.bounded(30)), int(rnd.bounded(12)));
            if (!weeks.empty()) {
                const auto& week = weeks[rnd.bounded(int(weeks.size()))];
                timeline.loadCustomRange(week.period, QStringLiteral("week"), std::nullopt);
            }
            break;
        }
        default:
            break;
        }
        ++step;
    });
    // Start-up first: the script begins once the first data is on the globe.
    QTimer::singleShot(15000, vellora.window(), [&] { script.start(STEP_MS); });

    QElapsedTimer clock;
    clock.start();
    auto sample = [&] {
        const std::vector<double> costs = frames.take();
        const QByteArray row = QByteArray::number(double(clock.elapsed()) / 60000.0, 'f', 2) + ',' +
                               QByteArray::number(double(processmemory::rssBytes()) / 1048576.0, 'f', 1) +
                               ',' + QByteArray::number(heapInUseMb(), 'f', 1) + ',' +
                               QByteArray::number(qsizetype(vellora.quakeData().dayCache.days.size())) + ',' +
                               QByteArray::number(qsizetype(vellora.quakeData().allFeatures->size())) + ',' +
                               QByteArray::number(qsizetype(costs.size())) + ',' +
                               QByteArray::number(percentile(costs, 0.5), 'f', 2) + ',' +
                               QByteArray::number(percentile(costs, 0.95), 'f', 2) + ',' +
                               QByteArray::number(step) + ',' + QByteArray::number(requestCount) + ',' +
                               QByteArray::number(failedCount) + '\n';
        // The fake keeps every request it was sent for tests to look at; the soak does not look,
        // and this process's memory should be the application's.
        fake.clearRequests();
        csv.write(row);
        csv.flush();
        std::fputs(row.constData(), stdout);
        std::fflush(stdout);
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, vellora.window(), sample);
    sampler.start(sampleSeconds * 1000);
    QTimer::singleShot(int(minutes * 60000), vellora.window(), [&] {
        sample();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

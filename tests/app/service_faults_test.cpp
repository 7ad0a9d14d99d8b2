// Every request the application makes, against every way an outside service can fail, on
// loopback: each ends as a failure with a reason (the EMSC supplement as no records), within its
// time-outs, and no answer costs more memory than the request's own size limit (the installer,
// streamed to a file, a few MB) and leaves no file behind. What the window shows for these
// failures is window_faults_test.cpp.
#include "ServiceFaults.h"

#include "FakeServicesProcess.h"
#include "LogCapture.h"
#include "ProcessMemory.h"
#include "QuakeTestEnv.h"
#include "UpdateTestEnv.h"

#include "aftershocks/AftershockQuery.h"
#include "host/update/UpdateService.h"
#include "layers/VolcanoData.h"
#include "quakes/LiveFeed.h"
#include "quakes/QuakeFetch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

using Reply = FakeServices::Reply;
using Service = FakeServices::Service;
using namespace host::update;

constexpr qint64 MB = 1024 * 1024;
// What Qt's network stack and TLS may hold beside a body kept in memory.
constexpr qint64 QT_SLACK_BYTES = 48 * MB;
// The streamed installer: the reply's read buffer, the client's chunk, TLS and the heap's own
// rounding; nothing of the body itself.
constexpr qint64 STREAMED_DOWNLOAD_BYTES = 8 * MB;

#if defined(__SANITIZE_ADDRESS__)
#define VELLORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef VELLORA_ADDRESS_SANITIZER
// Under AddressSanitizer every allocation and copy is several times slower, so the time-outs
// stretch with them; and freed blocks wait in its quarantine and a growing buffer is copied
// instead of remapped, so the resident set says nothing of what the code holds: the memory bound
// is checked by the ordinary build.
constexpr int TIME_SCALE = 3;
constexpr bool MEASURES_MEMORY = false;
#else
constexpr int TIME_SCALE = 1;
constexpr bool MEASURES_MEMORY = true;
#endif

// What a request ended with: failed or not, and the reason it gives.
struct Outcome
{
    bool failed = false;
    QString reason;
};

// One request of the application: where its fault is served (and whether over HTTPS), the body a
// good answer has, the most memory an answer may cost it, and how it is made.
struct Request
{
    const char* name;
    std::function<void(const Reply&)> serveFault;
    bool https;
    std::function<QByteArray()> goodBody;
    qint64 memoryBytes;
    std::function<void(std::function<void(Outcome)>)> run;
};

class ServiceFaults : public QuakeServiceTest
{
  protected:
    void SetUp() override
    {
        QuakeServiceTest::SetUp();
        ASSERT_TRUE(updates.start()) << "openssl could not make a test certificate";
        data->usgsStallTimeoutMs = 1000 * TIME_SCALE;
        data->usgsTimeoutMs = 3000 * TIME_SCALE;
        data->emscTimeoutMs = 1500 * TIME_SCALE;
    }

    UpdateConfig updateConfig() const
    {
        UpdateConfig config = updates.config();
        config.manifestTimeoutMs = 1500 * TIME_SCALE;
        config.downloadTimeoutMs = 3000 * TIME_SCALE;
        config.downloadStallTimeoutMs = 1000 * TIME_SCALE;
        return config;
    }

    std::vector<Request> requests()
    {
        const QuakeRecordsReader records = [](const quakes::FetchResult& r) {
            return Outcome{!r.ok(), r.error};
        };
        quakes::QuakeRecord mainshock;
        mainshock.mag = 6.8;
        mainshock.lat = 35.7;
        mainshock.lon = -117.6;
        mainshock.timeMs = 1710072000000 - 3 * aftershocks::DAY_MS;
        return {
            {"USGS live feed", [this](const Reply& r) { fake.answer(Service::UsgsFeed, r); }, false,
             [this] { return fixture("usgs_summary.geojson"); },
             quakes::EVENT_SERVICE_MAX_BODY_BYTES + QT_SLACK_BYTES,
             [this](auto done) {
                 quakes::loadFeed(*data, QStringLiteral("all_week"), [done](const quakes::FeedLoad& load) {
                     done(Outcome{!load.ok(), load.error});
                 });
             }},
            {"USGS range query", [this](const Reply& r) { fake.answer(Service::UsgsQuery, r); }, false,
             [this] { return fixture("usgs_query.geojson"); },
             quakes::EVENT_SERVICE_MAX_BODY_BYTES + QT_SLACK_BYTES,
             [this, records](auto done) {
                 quakes::fetchRangeFeatures(
                     *data, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-08"), 4.5,
                     [done, records](const quakes::FetchResult& r) { done(records(r)); });
             }},
            {"EMSC query", [this](const Reply& r) { fake.answer(Service::EmscQuery, r); }, false,
             [this] { return fixture("emsc_query.json"); },
             quakes::EVENT_SERVICE_MAX_BODY_BYTES + QT_SLACK_BYTES,
             [this](auto done) {
                 LogCapture::clear();
                 quakes::fetchEmscRange(
                     *data, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-08"), std::nullopt,
                     [done](const quakes::FeatureList& list) {
                         // Never a failure: no records, and the reason in the log.
                         const QStringList warned =
                             LogCapture::lines().filter(QStringLiteral("EMSC supplemental feed unavailable"));
                         done(Outcome{list->empty() && !warned.isEmpty(), warned.join('\n')});
                     });
             }},
            {"EONET volcanoes", [this](const Reply& r) { fake.answer(Service::Eonet, r); }, false,
             [this] { return fixture("eonet_volcanoes.json"); },
             layers::VOLCANO_EVENTS_MAX_BYTES + QT_SLACK_BYTES,
             [this](auto done) {
                 layers::fetchVolcanoEvents(
                     data->http, data->endpoints.eonet,
                     [done](const layers::VolcanoEventsResult& r) {
                         done(Outcome{!r.ok(), r.error()});
                     },
                     1500 * TIME_SCALE);
             }},
            {"aftershock query", [this](const Reply& r) { fake.answer(Service::UsgsQuery, r); }, false,
             [this] { return fixture("usgs_query.geojson"); },
             quakes::EVENT_SERVICE_MAX_BODY_BYTES + QT_SLACK_BYTES,
             [this, records, mainshock](auto done) {
                 aftershocks::fetchAftershocks(
                     *data, mainshock, aftershocks::aftershockWindow(mainshock, 1710072000000),
                     [done, records](const quakes::FetchResult& r) { done(records(r)); });
             }},
            {"update manifest", [this](const Reply& r) { updates.server.answer(MANIFEST_PATH, r); }, true,
             [this] { return goodManifest(); }, MAX_MANIFEST_BYTES + QT_SLACK_BYTES,
             [this](auto done) {
                 auto service = std::make_shared<UpdateService>(updateConfig());
                 service->check([done, service](const UpdateService::CheckResult& r) {
                     done(Outcome{!r.ok(), r.error()});
                 });
             }},
            {"update download", [this](const Reply& r) { updates.server.answer(BUILD_PATH, r); }, true,
             [this] { return build; }, STREAMED_DOWNLOAD_BYTES,
             [this](auto done) {
                 auto service = std::make_shared<UpdateService>(updateConfig());
                 service->downloadVerified(offeredRelease(), installDir.filePath(QStringLiteral("vellora")),
                                           [done, service](UpdateService::InstallerResult r) {
                                               done(Outcome{!r.ok(), r.error()});
                                           });
             }},
        };
    }

    using QuakeRecordsReader = std::function<Outcome(const quakes::FetchResult&)>;

    QByteArray fixture(const char* name) const
    {
        QFile file(FakeServices::defaultFixturesDir() + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray goodManifest() const
    {
        return UpdateTestEnv::manifest(QStringLiteral("1.2.0"), updates.url(BUILD_PATH),
                                       updates.key.sign(build));
    }
    Release offeredRelease() const
    {
        Release release;
        release.version = *SemVer::parse(QStringLiteral("1.2.0"));
        release.url = updates.url(BUILD_PATH);
        release.signatureFile = updates.key.sign(build);
        return release;
    }

    // What serves `fault`: the in-process fake itself, or for a long body a redirect to a fake
    // in a process of its own, so that the resident set measured is the client's alone.
    Reply served(const ServiceFault& fault, bool https)
    {
        if (fault.reply.streamBytes == 0) return fault.reply;
        auto& remote = m_remote[https];
        if (!remote) {
            remote = std::make_unique<FakeServicesProcess>();
            if (!remote->start(fault.reply, https ? &updates.tls->serverConfiguration : nullptr))
                ADD_FAILURE() << remote->error().toStdString();
        }
        return Reply::redirect(remote->url(QStringLiteral("/elsewhere")).toEncoded());
    }

    QStringList filesLeft() const
    {
        return QDir(installDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    LogCapture log;
    UpdateTestEnv updates;
    QTemporaryDir installDir;
    const QByteArray build = "#!/bin/sh\necho 1.2.0\n";

  private:
    std::map<bool, std::unique_ptr<FakeServicesProcess>> m_remote; // by https
};

TEST_F(ServiceFaults, EveryRequestFailsCleanlyWithinItsLimits)
{
    ASSERT_TRUE(installDir.isValid());
    updates.server.answer(MANIFEST_PATH, Reply::json(goodManifest()));
    updates.server.answer(BUILD_PATH, Reply::json(build));
    for (const Request& request : requests()) {
        // The request works when the service does: the faults below are what break it.
        std::optional<Outcome> good;
        request.serveFault(Reply::json(request.goodBody()));
        request.run([&](Outcome o) { good = o; });
        ASSERT_TRUE(waitUntil([&] { return good.has_value(); }, 10000)) << request.name;
        EXPECT_FALSE(good->failed) << request.name << ": " << good->reason.toStdString();

        for (const ServiceFault& fault : serviceFaults(request.goodBody())) {
            SCOPED_TRACE(std::string(request.name) + ", " + fault.name);
            request.serveFault(served(fault, request.https));
            processmemory::resetPeakRss();
            const qint64 before = processmemory::rssBytes();
            QElapsedTimer clock;
            clock.start();
            std::optional<Outcome> outcome;
            request.run([&](Outcome o) { outcome = o; });
            ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20000 * TIME_SCALE)) << "no end";
            EXPECT_TRUE(outcome->failed) << outcome->reason.toStdString();
            EXPECT_TRUE(outcome->reason.contains(QRegularExpression(fault.reason)))
                << "reason: " << outcome->reason.toStdString() << " expected: " << fault.reason.toStdString();
            EXPECT_LT(clock.elapsed(), 12000 * TIME_SCALE);
            // Never the whole 300 MB: at most what the request may hold (its limit and some slack
            // for Qt, or for the streamed installer a few MB).
            const qint64 grown = processmemory::peakRssBytes() - before;
            if (MEASURES_MEMORY) {
                EXPECT_LT(grown, request.memoryBytes) << "grew by " << grown / MB << " MB";
            }
            EXPECT_EQ(filesLeft(), QStringList()) << "a failed download leaves no file";
        }
        // And the request works again once the service is back.
        good.reset();
        request.serveFault(Reply::json(request.goodBody()));
        request.run([&](Outcome o) { good = o; });
        ASSERT_TRUE(waitUntil([&] { return good.has_value(); }, 10000)) << request.name;
        EXPECT_FALSE(good->failed) << request.name << ": " << good->reason.toStdString();
    }
}

} // namespace

/*
 * Gives the quake-loading tests a shared fixture and event-loop helpers. QuakeServiceTest starts
 * FakeServices and points each provider endpoint of a fresh QuakeData at it. RecordingHooks turns
 * LoadHooks callbacks into text lines and a load counter that tests check afterwards. waitUntil
 * and waitFor pump the Qt event loop so asynchronous loads can progress inside a test body.
 */
#pragma once
// Shared set-up for tests that run the quake loads against FakeServices.

#include "quakes/QuakeData.h"

#include "FakeServices.h"

#include "qt_print.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// Pumps the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
template <class Predicate> bool waitUntil(Predicate done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Checked once more after the loop, so a condition that comes true during the last pump still
    // counts as success.
    return done();
}

inline void waitFor(int ms)
{
    // The predicate never holds, so this always pumps events for the full ms.
    waitUntil([] { return false; }, ms);
}

// The hooks write what they were told into `events`, one line each.
struct RecordingHooks
{
    QStringList events;
    int pendingLoads = 0;
    int maxPendingLoads = 0;

    // Each lambda captures this, so the RecordingHooks must outlive the returned hooks and must
    // not be copied or moved while they are in use.
    quakes::LoadHooks hooks()
    {
        quakes::LoadHooks h;
        h.bootStep = [this](const QString& label) { events << QStringLiteral("step ") + label; };
        h.bootOk = [this](const QString& label, const QString& detail) {
            events << QStringLiteral("ok %1 · %2").arg(label, detail);
        };
        h.bootFail = [this](const QString& label) { events << QStringLiteral("fail ") + label; };
        // Keeps the peak of concurrent loads: begin, begin, end, begin gives 2.
        h.beginLoad = [this] { maxPendingLoads = std::max(maxPendingLoads, ++pendingLoads); };
        h.endLoad = [this] { --pendingLoads; };
        h.setStatus = [this](const QString& key, const QVariantMap& vars) {
            events << QStringLiteral("status ") + key +
                          (vars.contains(QStringLiteral("n"))
                               ? QStringLiteral(" n=") + vars.value("n").toString()
                               : QString());
        };
        return h;
    }
};

class QuakeServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start());
        net::Endpoints endpoints;
        endpoints.usgs = endpoints.emsc = endpoints.eonet = fake.baseUrl();
        endpoints.emscPage = QUrl(QStringLiteral("https://www.emsc-csem.org"));
        data = std::make_unique<quakes::QuakeData>(endpoints);
        // 3000 ms, below waitUntil's 5000 ms default, lets a request the fake never answers time
        // out within one default wait.
        data->usgsTimeoutMs = 3000;
        data->emscTimeoutMs = 3000;
    }

    // Declared before data, so data is destroyed first, while the fake server still runs.
    FakeServices fake;
    std::unique_ptr<quakes::QuakeData> data;
    RecordingHooks recorder;
};

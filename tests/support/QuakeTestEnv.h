#pragma once
// Shared set-up for tests that run the quake loads against FakeServices.

#include "quakes/QuakeData.h"

#include "FakeServices.h"

#include "QtPrint.h"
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
    return done();
}

inline void waitFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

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
        data->usgsStallTimeoutMs = 3000;
        data->emscTimeoutMs = 3000;
    }

    FakeServices fake;
    std::unique_ptr<quakes::QuakeData> data;
};

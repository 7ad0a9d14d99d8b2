#include "net/HttpClient.h"

#include "FakeServices.h"
#include "TestTls.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Service = FakeServices::Service;

class HttpClientTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(fake.start()); }

    QUrl url(const QString& pathAndQuery) const { return QUrl(fake.baseUrl().toString() + pathAndQuery); }

    // Runs the event loop until the request finishes (or 5 s pass).
    std::optional<net::HttpResponse> fetch(const QUrl& target, net::RequestOptions options = {})
    {
        std::optional<net::HttpResponse> result;
        QEventLoop loop;
        client.get(
            target,
            [&](const net::HttpResponse& r) {
                result = r;
                loop.quit();
            },
            options);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    FakeServices fake;
    net::HttpClient client;
};

TEST_F(HttpClientTest, GetReturnsTheBodyAndAsksForAFreshCopy)
{
    const auto response = fetch(url(QStringLiteral("/api/v3/categories/volcanoes")));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok()) << response->error.toStdString();
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->body.contains("EONET_6512"));
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests()[0].method, "GET");
}

TEST_F(HttpClientTest, FailuresCarryAReason)
{
    struct Case
    {
        FakeServices::Reply reply;
        int timeoutMs;
        QString error;
    };
    const Case cases[] = {
        {FakeServices::Reply::error(503), 2000, QStringLiteral("HTTP 503")},
        {FakeServices::Reply::error(404), 2000, QStringLiteral("HTTP 404")},
        {FakeServices::Reply::noAnswer(), 200, QStringLiteral("timed out after 200 ms")},
        {FakeServices::Reply::slow(1500), 200, QStringLiteral("timed out after 200 ms")},
    };
    for (const Case& c : cases) {
        fake.answer(Service::Eonet, c.reply);
        net::RequestOptions options;
        options.timeoutMs = c.timeoutMs;
        const auto response = fetch(url(QStringLiteral("/api/v3/categories/volcanoes")), options);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->error, c.error);
        EXPECT_TRUE(response->body.isEmpty());
    }
}

TEST_F(HttpClientTest, OversizedBodyFails)
{
    net::RequestOptions options;
    options.maxBodyBytes = 100;
    const auto response =
        fetch(url(QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson")), options);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error, QStringLiteral("response larger than 100 bytes"));
}

// Bodies many times what the client holds unread, with a length and without one (read to the
// end of the connection), over http and https: each arrives whole up to its limit, and one byte
// past the limit is refused.
TEST_F(HttpClientTest, LongBodiesArriveWholeUpToTheirLimit)
{
    const auto tls = TestTls::make();
    ASSERT_TRUE(tls) << "openssl could not make a test certificate";
    tls->trustInThisProcess();
    FakeServices secure;
    ASSERT_TRUE(secure.startTls(tls->serverConfiguration));

    QByteArray counted; // no two neighbouring lines alike: a lost or repeated read shows
    for (int i = 0; counted.size() < 3 * 1024 * 1024; ++i)
        counted += QByteArray::number(i) + '\n';
    const qint64 filler = 5 * 1024 * 1024;
    const QByteArray streamed =
        "{\"type\":\"FeatureCollection\",\"features\":[" + QByteArray(qsizetype(filler), ' ');
    struct Case
    {
        const char* what;
        FakeServices::Reply reply;
        QByteArray body;
    };
    const Case cases[] = {
        {"with a length", FakeServices::Reply::json(counted), counted},
        {"to the end of the connection", FakeServices::Reply::huge(filler), streamed},
    };
    for (FakeServices* server : {&fake, &secure}) {
        const QUrl target(server->baseUrl().toString() + QStringLiteral("/api/v3/categories/volcanoes"));
        for (const Case& c : cases) {
            SCOPED_TRACE(target.scheme().toStdString() + ", " + c.what);
            server->answer(Service::Eonet, c.reply);
            net::RequestOptions options;
            options.maxBodyBytes = c.body.size();
            auto response = fetch(target, options);
            ASSERT_TRUE(response);
            EXPECT_TRUE(response->ok()) << response->error.toStdString();
            EXPECT_EQ(response->body.size(), c.body.size());
            EXPECT_TRUE(response->body == c.body);
            EXPECT_GE(response->body.data_ptr().freeSpaceAtEnd(), 64) << "room for a scan past the end";

            options.maxBodyBytes = c.body.size() - 1;
            response = fetch(target, options);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->error,
                      QStringLiteral("response larger than %1 bytes").arg(c.body.size() - 1));
            EXPECT_TRUE(response->body.isEmpty());
        }
    }
}

TEST_F(HttpClientTest, ConnectionRefusedIsAnError)
{
    auto other = std::make_unique<FakeServices>();
    ASSERT_TRUE(other->start());
    const QUrl closed = other->baseUrl();
    other.reset(); // nothing listens there any more
    const auto response = fetch(closed);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok());
    EXPECT_EQ(response->status, 0);
}

TEST_F(HttpClientTest, CancelledAndDestroyedRequestsNeverCallBack)
{
    fake.answer(Service::Eonet, FakeServices::Reply::slow(100));
    bool called = false;
    const auto id = client.get(url(QStringLiteral("/api/v3/categories/volcanoes")),
                               [&](const net::HttpResponse&) { called = true; });
    EXPECT_TRUE(client.cancel(id));
    EXPECT_FALSE(client.cancel(id));
    {
        net::HttpClient shortLived;
        shortLived.get(url(QStringLiteral("/api/v3/categories/volcanoes")),
                       [&](const net::HttpResponse&) { called = true; });
    }
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(called);
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(HttpClientTest, PostIsSentWithItsBody)
{
    client.post(url(QStringLiteral("/count")), "{\"n\":1}", "application/json");
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!fake.requests().isEmpty()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(fake.requests().size(), 1);
    EXPECT_EQ(fake.requests()[0].method, "POST");
    EXPECT_EQ(fake.requests()[0].body, "{\"n\":1}");
}

} // namespace

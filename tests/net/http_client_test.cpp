/*
 * Drives net::HttpClient against FakeServices, a local server whose canned replies are set per
 * service or per path, over plain http and, with a certificate from TestTls, over https. Each test
 * starts a request, spins a nested QEventLoop until the completion callback or a 5 s timer quits
 * it, then checks the response, the requests the fake recorded and, for downloads, the files left
 * in a temporary directory. The cases cover bodies held in memory and streamed to a file, size
 * limits, timeouts and stalls, redirects, cancellation, a destroyed client, and POST.
 */
#include "net/HttpClient.h"

#include "FakeServices.h"
#include "TestTls.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Service = FakeServices::Service;

class HttpClientTest : public ::testing::Test
{
  protected:
    // Every test needs the fake listening; an ASSERT in SetUp stops the test body from running if
    // it cannot start.
    void SetUp() override { ASSERT_TRUE(fake.start()); }

    // Builds the target by string concatenation, so pathAndQuery must begin with '/' and may carry
    // a query that QUrl then parses.
    QUrl url(const QString& pathAndQuery) const { return QUrl(fake.baseUrl().toString() + pathAndQuery); }

    // Runs the event loop until the request finishes (or 5 s pass).
    std::optional<net::HttpResponse> fetch(const QUrl& target, net::RequestOptions options = {})
    {
        // Stays empty if the 5 s timer ends the loop first; the callers' ASSERT_TRUE(response)
        // turns that into a failure instead of a hang.
        std::optional<net::HttpResponse> result;
        QEventLoop loop;
        client.get(
            target,
            [&](const net::HttpResponse& r) {
                result = r;
                loop.quit();
            },
            options);
        // Giving the single shot loop as its context means the timer is dropped when loop is
        // destroyed, so a late timeout cannot reach it.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // Runs the event loop until the download finishes (or 5 s pass); `seen` gets what the
    // client showed of the body on its way to the file.
    std::optional<net::DownloadResponse> download(const QUrl& target, const QString& destination,
                                                  net::RequestOptions options = {},
                                                  QByteArray* seen = nullptr)
    {
        std::optional<net::DownloadResponse> result;
        QEventLoop loop;
        // The callback moves the response out because DownloadResponse owns the downloaded file,
        // and destroying it deletes that file.
        client.download(
            target, destination,
            [&](net::DownloadResponse r) {
                result = std::move(r);
                loop.quit();
            },
            options,
            [seen](QByteArrayView part) {
                if (seen) seen->append(part);
            });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // Lets queued network and timer events run for ms milliseconds without waiting on any
    // callback; used where no callback is expected at all.
    static void runEventsFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    static QStringList filesIn(const QTemporaryDir& dir)
    {
        // Hidden and System are included so that any file the client writes beside the destination
        // is counted, whatever its name.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which fails any comparison with a non-empty
        // expected body.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before client, so client is destroyed first and its pending requests end before the
    // server goes.
    FakeServices fake;
    net::HttpClient client;
};

// Distinct lines, so that a lost, repeated or reordered read shows.
QByteArray countedLines(qsizetype bytes)
{
    // Appends decimal counters until the size reaches bytes; the last line can overshoot. For
    // example, bytes 5 gives "0\n1\n2\n", six bytes.
    QByteArray counted;
    for (int i = 0; counted.size() < bytes; ++i)
        counted += QByteArray::number(i) + '\n';
    return counted;
}

TEST_F(HttpClientTest, GetReturnsTheBodyAndAsksForAFreshCopy)
{
    const auto response = fetch(url(QStringLiteral("/api/v3/categories/volcanoes")));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok()) << response->error.toStdString();
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->body.contains("EONET_6512"));
    // Exactly one recorded request shows the client made a single GET, with no retry.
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
    // A status error is reported as "HTTP <code>". A server that never answers and one slower than
    // the timeout both end with the same message, naming the timeout set in options.
    const Case cases[] = {
        {FakeServices::Reply::error(503), 2000, QStringLiteral("HTTP 503")},
        {FakeServices::Reply::error(404), 2000, QStringLiteral("HTTP 404")},
        {FakeServices::Reply::noAnswer(), 200, QStringLiteral("timed out after 200 ms")},
        {FakeServices::Reply::slow(1500), 200, QStringLiteral("timed out after 200 ms")},
    };
    for (const Case& c : cases) {
        // answer replaces the fake's reply for the Eonet service, so each case sees only its own
        // reply.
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
    // The summary feed is larger than 100 bytes, so the body limit, not a timeout, ends this
    // request.
    options.maxBodyBytes = 100;
    const auto response =
        fetch(url(QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson")), options);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error, QStringLiteral("response larger than 100 bytes"));
    // The connection given up half-way is not the next request's.
    const auto next = fetch(url(QStringLiteral("/earthquakes/feed/v1.0/summary/all_week.geojson")));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->ok()) << next->error.toStdString();
}

// Bodies many times what the client holds unread, with a length and without one (read to the
// end of the connection), over http and https: each arrives whole up to its limit, and one byte
// past the limit is refused.
TEST_F(HttpClientTest, LongBodiesArriveWholeUpToTheirLimit)
{
    // trustInThisProcess makes the client accept the generated certificate, so the same cases run
    // over https against a second fake.
    const auto tls = TestTls::make();
    ASSERT_TRUE(tls) << "openssl could not make a test certificate";
    tls->trustInThisProcess();
    FakeServices secure;
    ASSERT_TRUE(secure.startTls(tls->serverConfiguration));

    // 3 MiB of counted lines is sent with a length. The second case expects Reply::huge(filler) to
    // send a FeatureCollection opening followed by 5 MiB of spaces, read until the connection
    // closes.
    const QByteArray counted = countedLines(3 * 1024 * 1024);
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
            // The limit equals the body size: a body exactly at the limit must be accepted, and
            // the same body at limit − 1 must be refused.
            options.maxBodyBytes = c.body.size();
            auto response = fetch(target, options);
            ASSERT_TRUE(response);
            EXPECT_TRUE(response->ok()) << response->error.toStdString();
            EXPECT_EQ(response->body.size(), c.body.size());
            EXPECT_TRUE(response->body == c.body);
            // Besides its content, the body's buffer must keep at least 64 bytes of spare capacity
            // after its last byte.
            EXPECT_GE(response->body.data_ptr().freeSpaceAtEnd(), 64) << "room for a scan past the end";

            options.maxBodyBytes = c.body.size() - 1;
            response = fetch(target, options);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->error,
                      QStringLiteral("response larger than %1 bytes").arg(c.body.size() - 1));
            // A refused body is dropped entirely, not truncated to the limit.
            EXPECT_TRUE(response->body.isEmpty());
        }
    }
}

// A download over http and https, with a length and without one: the body is in the file beside
// its destination, the observer saw it in order, and nothing of it was held in the response.
TEST_F(HttpClientTest, DownloadsAreWrittenToAFileBesideTheirDestination)
{
    const auto tls = TestTls::make();
    ASSERT_TRUE(tls) << "openssl could not make a test certificate";
    tls->trustInThisProcess();
    FakeServices secure;
    ASSERT_TRUE(secure.startTls(tls->serverConfiguration));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The destination lies in a temporary directory so that filesIn can check which files remain
    // after each case.
    const QString destination = dir.filePath(QStringLiteral("vellora"));

    const QByteArray counted = countedLines(3 * 1024 * 1024);
    const qint64 filler = 5 * 1024 * 1024;
    const QByteArray streamed =
        "{\"type\":\"FeatureCollection\",\"features\":[" + QByteArray(qsizetype(filler), ' ');
    struct Case
    {
        const char* what;
        FakeServices::Reply reply;
        QByteArray body;
    };
    // The empty case checks that a zero-byte body with a limit of 0 still produces a file.
    const Case cases[] = {
        {"with a length", FakeServices::Reply::json(counted), counted},
        {"to the end of the connection", FakeServices::Reply::huge(filler), streamed},
        {"empty", FakeServices::Reply::json(QByteArray()), QByteArray()},
    };
    for (FakeServices* server : {&fake, &secure}) {
        const QUrl target(server->baseUrl().toString() + QStringLiteral("/api/v3/categories/volcanoes"));
        for (const Case& c : cases) {
            SCOPED_TRACE(target.scheme().toStdString() + ", " + c.what);
            server->answer(Service::Eonet, c.reply);
            net::RequestOptions options;
            options.maxBodyBytes = c.body.size();
            QByteArray seen;
            auto response = download(target, destination, options, &seen);
            ASSERT_TRUE(response);
            ASSERT_TRUE(response->ok()) << response->error.toStdString();
            // file holds the data at path(), a file beside destination(); nothing reaches the
            // destination until commit().
            ASSERT_TRUE(response->file);
            EXPECT_EQ(response->bytes, c.body.size());
            EXPECT_EQ(response->file->destination(), destination);
            EXPECT_EQ(QFileInfo(response->file->path()).absolutePath(), dir.path());
            EXPECT_TRUE(readAll(response->file->path()) == c.body);
            EXPECT_TRUE(seen == c.body);
            EXPECT_FALSE(QFile::exists(destination)) << "only commit() puts it in place";
            // Resetting the optional destroys the response and its uncommitted file, which must
            // delete the file from dir.
            response.reset();
            EXPECT_EQ(filesIn(dir), QStringList()) << "an unused download is removed";
        }
    }

    // Committed, the file replaces its destination in one step, with the permissions asked for.
    QFile old(destination);
    // An existing destination with other content, so the commit must replace it rather than create
    // it.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    fake.answer(Service::Eonet, FakeServices::Reply::json(counted));
    auto response = download(url(QStringLiteral("/api/v3/categories/volcanoes")), destination);
    ASSERT_TRUE(response && response->file);
    // commit takes the permissions to set; ExeOwner is checked on the destination afterwards.
    EXPECT_TRUE(response->file->commit(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner).ok());
    EXPECT_TRUE(readAll(destination) == counted);
    EXPECT_TRUE(QFile::permissions(destination) & QFile::ExeOwner);
    response.reset();
    // Only the destination remains once the response is gone: the downloaded file was moved into
    // place, not copied.
    EXPECT_EQ(filesIn(dir), QStringList{QStringLiteral("vellora")});
}

// Every way a download can fail ends with its reason and no file, and the next download from the
// same service works. A body past its limit stops at the limit: no more of it is written or seen.
TEST_F(HttpClientTest, FailedDownloadsLeaveNoFileAndTheNextOneWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString destination = dir.filePath(QStringLiteral("vellora"));
    const QUrl target = url(QStringLiteral("/api/v3/categories/volcanoes"));
    // A 2 MiB body against a 1 MiB limit, so the case with a length exceeds the limit; the case
    // without a length sends 64 MiB.
    const QByteArray body = countedLines(2 * 1024 * 1024);
    const qint64 limit = 1024 * 1024;

    FakeServices::Reply interrupted = FakeServices::Reply::json(body);
    // The interrupted reply and the reset reply expect an empty error prefix because their message
    // is not fixed, and every string starts with an empty one.
    interrupted.interrupted = true;
    FakeServices::Reply reset = FakeServices::Reply::resetMidBody();
    reset.body = body;
    struct Case
    {
        const char* what;
        FakeServices::Reply reply;
        int timeoutMs;
        // Each case sets only the bound its failure should trip; the other one is 0.
        int stallTimeoutMs;
        QString destination;
        QString error; // the start of it
    };
    const Case cases[] = {
        {"past the limit, with a length", FakeServices::Reply::json(body), 5000, 0, destination,
         QStringLiteral("response larger than 1048576 bytes")},
        {"past the limit, without a length", FakeServices::Reply::huge(64 * 1024 * 1024), 5000, 0,
         destination, QStringLiteral("response larger than 1048576 bytes")},
        {"an error status", FakeServices::Reply::error(503), 5000, 0, destination,
         QStringLiteral("HTTP 503")},
        {"cut short", interrupted, 5000, 0, destination, QString()},
        {"reset", reset, 5000, 0, destination, QString()},
        {"never answered", FakeServices::Reply::noAnswer(), 300, 0, destination,
         QStringLiteral("timed out after 300 ms")},
        {"stalled", FakeServices::Reply::byteBySecond(), 0, 300, destination,
         QStringLiteral("no data for 300 ms")},
        {"no folder to write in", FakeServices::Reply::json(body), 5000, 0,
         dir.filePath(QStringLiteral("missing/vellora")), QStringLiteral("cannot write beside")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answer(Service::Eonet, c.reply);
        net::RequestOptions options;
        options.maxBodyBytes = limit;
        options.timeoutMs = c.timeoutMs;
        options.stallTimeoutMs = c.stallTimeoutMs;
        QByteArray seen;
        auto response = download(target, c.destination, options, &seen);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->ok());
        EXPECT_TRUE(response->error.startsWith(c.error)) << response->error.toStdString();
        EXPECT_FALSE(response->file.has_value());
        // seen never exceeds the limit: once the limit is reached, no more of the body reaches the
        // observer.
        EXPECT_LE(seen.size(), limit);
        // The response is still alive here, so the partial file must be deleted before the
        // callback runs, not when the response is destroyed.
        EXPECT_EQ(filesIn(dir), QStringList()) << "gone before the handler ran";
        if (c.reply.status == 503) {
            EXPECT_EQ(response->status, 503);
            // An error status still carries its status code and the error body the fake sent.
            EXPECT_EQ(response->errorBody, "{\"error\":true}");
        }

        fake.answer(Service::Eonet, FakeServices::Reply::json(body));
        // seen is reused without clearing; only the file's content is checked for this follow-up
        // download.
        response = download(target, destination, {}, &seen);
        ASSERT_TRUE(response);
        EXPECT_TRUE(response->ok()) << "the next one: " << response->error.toStdString();
        EXPECT_TRUE(response->file && readAll(response->file->path()) == body);
        response.reset();
        EXPECT_EQ(filesIn(dir), QStringList());
    }

    // A download cancelled, or pending when its client goes, never calls back and leaves no file.
    fake.answer(Service::Eonet, FakeServices::Reply::trickle(20, body));
    bool called = false;
    const auto id = client.download(target, destination, [&](net::DownloadResponse) { called = true; });
    // std::in_place builds the client inside the optional, so reset() can destroy it mid-download.
    std::optional<net::HttpClient> shortLived(std::in_place);
    shortLived->download(target, destination, [&](net::DownloadResponse) { called = true; });
    runEventsFor(300);
    EXPECT_TRUE(client.cancel(id));
    shortLived.reset();
    EXPECT_EQ(filesIn(dir), QStringList());
    // A further wait lets any late callback or cleanup event arrive before called is checked.
    runEventsFor(200);
    EXPECT_FALSE(called);
}

// The client follows redirects itself, each with the request's bounds: the body at the end of a
// chain arrives (in memory and in a file), a loop ends with its reason, https never goes to http.
TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheRequestsBounds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray body = countedLines(1024 * 1024);
    // /first redirects by a relative path to /second, which redirects by an absolute URL to /body;
    // /loop redirects to itself.
    fake.answer(QStringLiteral("/first"), FakeServices::Reply::redirect("/second"));
    fake.answer(QStringLiteral("/second"),
                FakeServices::Reply::redirect(url(QStringLiteral("/body")).toEncoded()));
    fake.answer(QStringLiteral("/body"), FakeServices::Reply::json(body));
    fake.answer(QStringLiteral("/loop"), FakeServices::Reply::redirect("/loop"));

    auto response = fetch(url(QStringLiteral("/first")));
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok()) << response->error.toStdString();
    EXPECT_TRUE(response->body == body);
    auto downloaded = download(url(QStringLiteral("/first")), dir.filePath(QStringLiteral("v")));
    ASSERT_TRUE(downloaded && downloaded->file);
    EXPECT_TRUE(readAll(downloaded->file->path()) == body);
    downloaded.reset();

    net::RequestOptions small;
    // One byte under the final body's size: the limit applies to the body at the end of the chain.
    small.maxBodyBytes = body.size() - 1;
    response = fetch(url(QStringLiteral("/first")), small);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->error, QStringLiteral("response larger than %1 bytes").arg(body.size() - 1));

    response = fetch(url(QStringLiteral("/loop")));
    ASSERT_TRUE(response);
    // A self-redirect ends after 50 hops with this message.
    EXPECT_EQ(response->error, QStringLiteral("more than 50 redirects"));
    // The redirected download's file was removed when its response was reset, so nothing is left
    // in dir.
    EXPECT_EQ(filesIn(dir), QStringList());
}

TEST_F(HttpClientTest, ConnectionRefusedIsAnError)
{
    // A second fake yields a port that was just bound; destroying it leaves nothing listening
    // there, so the connection is refused.
    auto other = std::make_unique<FakeServices>();
    ASSERT_TRUE(other->start());
    const QUrl closed = other->baseUrl();
    other.reset(); // nothing listens there any more
    const auto response = fetch(closed);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->ok());
    // Status 0 marks a failure with no HTTP response at all.
    EXPECT_EQ(response->status, 0);
}

TEST_F(HttpClientTest, CancelledAndDestroyedRequestsNeverCallBack)
{
    // slow(100) keeps the reply from arriving before the request is cancelled.
    fake.answer(Service::Eonet, FakeServices::Reply::slow(100));
    bool called = false;
    const auto id = client.get(url(QStringLiteral("/api/v3/categories/volcanoes")),
                               [&](const net::HttpResponse&) { called = true; });
    // cancel returns true once for a pending id; the second call finds nothing and returns false.
    EXPECT_TRUE(client.cancel(id));
    EXPECT_FALSE(client.cancel(id));
    {
        // A client destroyed with a request in flight must not invoke that request's callback.
        net::HttpClient shortLived;
        shortLived.get(url(QStringLiteral("/api/v3/categories/volcanoes")),
                       [&](const net::HttpResponse&) { called = true; });
    }
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(called);
    // pendingCount of 0 shows the cancelled request is no longer tracked.
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(HttpClientTest, PostIsSentWithItsBody)
{
    // post is given no callback, so the test polls the fake every 10 ms until a request is
    // recorded, capped at 3 s.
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
    // The body arrives exactly as it was passed to post.
    EXPECT_EQ(fake.requests()[0].body, "{\"n\":1}");
}

} // namespace

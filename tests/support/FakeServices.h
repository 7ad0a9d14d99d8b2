#pragma once
// FakeServices: a real HTTP/1.1 server on 127.0.0.1 standing in for the outside services (USGS
// summary feeds and event query, EMSC event query, NASA EONET) in tests and benchmarks.
//
//   FakeServices fake;             // serves tests/fixtures/services
//   ASSERT_TRUE(fake.start());     // port chosen by the system
//   endpoints.usgs = endpoints.emsc = endpoints.eonet = fake.baseUrl();
//   fake.answer(FakeServices::Service::EmscQuery, FakeServices::Reply::noAnswer());
//   ... run the code under test with an event loop ...
//   fake.requests(FakeServices::Service::UsgsQuery)  // method, path, query items in order
//
// startTls() serves the same over HTTPS with the given certificate (baseUrl() is then https);
// the client must trust that certificate (tests/support/TestTls.h makes a throwaway one).
//
// How a request is answered, first match wins: the handler (setHandler), an answer set for the
// request's exact path, an answer set for its service, then the service's fixture file. USGS and
// EMSC share the event query path; they are told apart by `format` (json is EMSC). Needs a
// running Qt event loop (any GUI test has one).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSslConfiguration;
class QTcpServer;

class FakeServices
{
  public:
    enum class Service { UsgsFeed, UsgsQuery, EmscQuery, Eonet, Unknown };

    struct Request
    {
        QByteArray method;
        QString path;
        QList<std::pair<QString, QString>> query; // in the order sent, decoded
        QByteArray body;
        Service service = Service::Unknown;

        QString queryValue(const QString& key) const; // empty when absent
        QStringList queryKeys() const;
    };

    static constexpr int TRICKLE_BYTES = 256;

    struct Reply
    {
        int status = 200;
        std::optional<QByteArray> body; // empty: the fixture of the request's service
        bool truncated = false;         // send only the first half of the body
        int delayMs = 0;
        bool hang = false;        // never answer (the connection stays open)
        QByteArray location;      // sent as the Location header (a redirect with status 30x)
        bool interrupted = false; // announce the whole body, send half of it and close the connection
        int trickleMs = 0;        // send the answer trickleBytes at a time, this many ms apart
        int trickleBytes = TRICKLE_BYTES;
        QByteArray contentType = "application/json";
        bool reset = false;     // send half of the body, then reset the connection (TCP RST)
        qint64 streamBytes = 0; // instead of a body: this many bytes of filler, without a length,
                                // made as the client reads them (never held whole)

        static Reply error(int status) { return Reply{status, QByteArray("{\"error\":true}")}; }
        static Reply broken() { return Reply{200, std::nullopt, true}; }
        static Reply slow(int delayMs) { return Reply{200, std::nullopt, false, delayMs}; }
        static Reply noAnswer() { return Reply{200, std::nullopt, false, 0, true}; }
        static Reply json(QByteArray body) { return Reply{200, std::move(body)}; }
        static Reply trickle(int intervalMs, std::optional<QByteArray> body = std::nullopt)
        {
            Reply reply{200, std::move(body)};
            reply.trickleMs = intervalMs;
            return reply;
        }
        // The faults of an outside service, each a Reply for any request.
        static Reply html(int status = 200)
        {
            Reply reply{status, QByteArray("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                                           "<body><h1>Back soon</h1></body></html>")};
            reply.contentType = "text/html; charset=utf-8";
            return reply;
        }
        // A FeatureCollection whose text is not UTF-8.
        static Reply invalidUtf8()
        {
            return Reply{200,
                         QByteArray("{\"type\":\"FeatureCollection\",\"events\":[],\"features\":[{"
                                    "\"type\":\"Feature\",\"properties\":{\"place\":\"\xff\xfe\xc3\x28\","
                                    "\"title\":\"\xed\xa0\x80\"}}]}")};
        }
        static Reply huge(qint64 bytes)
        {
            Reply reply{200, QByteArray()};
            reply.streamBytes = bytes;
            return reply;
        }
        static Reply byteBySecond()
        {
            Reply reply = trickle(1000);
            reply.trickleBytes = 1;
            return reply;
        }
        static Reply resetMidBody()
        {
            Reply reply{200, std::nullopt};
            reply.reset = true;
            return reply;
        }
        // What the USGS event service answers for a query matching more than 20,000 events.
        static Reply overSearchLimit()
        {
            return Reply{400,
                         QByteArray("Error 400: Bad Request\n\n20001 matching events exceeds search limit of "
                                    "20000. Modify the search to match fewer events.\n")};
        }
        static Reply redirect(QByteArray location)
        {
            Reply reply{302, QByteArray()};
            reply.location = std::move(location);
            return reply;
        }
    };

    // Asked first for every request; nothing means "answer as usual".
    using Handler = std::function<std::optional<Reply>(const Request&)>;

    explicit FakeServices(QString fixturesDir = defaultFixturesDir());
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    bool start();
    bool startTls(const QSslConfiguration& tls);
    QUrl baseUrl() const; // "http://127.0.0.1:<port>" ("https://..." after startTls)

    void answer(Service service, Reply reply);
    void answer(const QString& path, Reply reply);
    void setHandler(Handler handler);
    void reset(); // forgets answers, the handler and the recorded requests

    QList<Request> requests() const;
    QList<Request> requests(Service service) const;
    void clearRequests();

    // The fixture file a service answers with (the USGS summary feed: usgs_summary_<key>.geojson
    // when present, else usgs_summary.geojson).
    QByteArray fixtureBody(const Request& request) const;

    static QString defaultFixturesDir(); // tests/fixtures/services
    static Service serviceOf(const QString& path, const QList<std::pair<QString, QString>>& query);

  private:
    struct Connection;
    void onNewConnection();
    void serveNext(const std::shared_ptr<Connection>& connection);
    void stream(const std::shared_ptr<Connection>& connection, const Reply& reply);
    Reply replyFor(const Request& request) const;

    QString m_fixturesDir;
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    Handler m_handler;
    QHash<int, Reply> m_serviceAnswers;
    QHash<QString, Reply> m_pathAnswers;
    QList<Request> m_requests;
};

/*
 * Runs a local HTTP/1.1 server, plain or TLS, that records every request and answers it from
 * configurable replies or fixture files. onNewConnection wraps each socket in a shared Connection.
 * Each readyRead appends to its buffer and calls serveNext, which parses every complete request,
 * records it, picks a Reply through replyFor and writes it according to the reply's fault flags. A
 * busy flag keeps one reply at a time per connection: delayed, trickled, hung, reset and streamed
 * replies hold it, and timers resume the queue. Tests set answers or a handler before requests
 * arrive and read the recorded requests afterwards.
 */
#include "FakeServices.h"

#include "Fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

#include <sys/socket.h>

namespace {

// A buffer that grows past this size without a blank line ending its header gets the connection
// aborted.
constexpr qsizetype MAX_HEADER_BYTES = 64 * 1024;
// Streamed filler is written this many bytes at a time. It is also the limit of queued bytes above
// which no more filler is made.
constexpr qint64 STREAM_CHUNK = 256 * 1024;

// The reason text is cosmetic; any status not listed is sent with the generic word "Status" after
// its number.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Returns empty when the file cannot be opened, so a missing fixture and an empty one look the
// same. fixtureBody relies on that to fall back to the generic summary file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace

// Shared by the readyRead handler and any pending timers. The QPointer turns null once the socket
// is deleted after disconnecting, which every deferred write checks.
struct FakeServices::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false; // a reply is pending (delayed or hung); later requests wait
};

// When a key repeats, the first occurrence wins.
QString FakeServices::Request::queryValue(const QString& key) const
{
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

// Keeps the order sent, duplicates included.
QStringList FakeServices::Request::queryKeys() const
{
    QStringList keys;
    for (const auto& item : query)
        keys << item.first;
    return keys;
}

FakeServices::FakeServices(QString fixturesDir) : m_fixturesDir(std::move(fixturesDir)) {}

FakeServices::~FakeServices()
{
    if (m_server) m_server->close();
    m_server.reset(); // its connections go with it, before the answers they may still read
}

QString FakeServices::defaultFixturesDir()
{
    return fixturePath(QStringLiteral("services"));
}

// Replaces any earlier server. Port 0 lets the system choose; baseUrl reads back the chosen port.
// The server is the signal's context, so the handler goes away with it.
bool FakeServices::start()
{
    m_server = std::make_unique<QTcpServer>();
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(),
                     [this] { onNewConnection(); });
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool FakeServices::startTls(const QSslConfiguration& tls)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    // A TLS connection is pending only once its handshake is done.
    QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(),
                     [this] { onNewConnection(); });
    // m_tls makes baseUrl report https.
    m_server = std::move(server);
    m_tls = true;
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Before a server exists the port reads as 0.
QUrl FakeServices::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server ? m_server->serverPort() : 0));
}

// Keyed by the enum's int value; a second answer for the same service replaces the first.
void FakeServices::answer(Service service, Reply reply)
{
    m_serviceAnswers.insert(int(service), std::move(reply));
}

void FakeServices::answer(const QString& path, Reply reply)
{
    m_pathAnswers.insert(path, std::move(reply));
}

void FakeServices::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// Leaves the server and open connections alone, so a reply already hung or in progress carries on.
void FakeServices::reset()
{
    m_handler = nullptr;
    m_serviceAnswers.clear();
    m_pathAnswers.clear();
    m_requests.clear();
}

QList<FakeServices::Request> FakeServices::requests() const
{
    return m_requests;
}

QList<FakeServices::Request> FakeServices::requests(Service service) const
{
    QList<Request> matching;
    for (const Request& r : m_requests)
        if (r.service == service) matching << r;
    return matching;
}

void FakeServices::clearRequests()
{
    m_requests.clear();
}

// Examples: a path ending in summary/all_day.geojson is a feed. The query path with format=json is
// EMSC, while with format=geojson or no format it is USGS. The first format item decides. Anything
// else is Unknown.
FakeServices::Service FakeServices::serviceOf(const QString& path,
                                              const QList<std::pair<QString, QString>>& query)
{
    static const QRegularExpression feedPath(
        QStringLiteral("^/earthquakes/feed/v1\\.0/summary/[A-Za-z0-9._]+\\.geojson$"));
    if (feedPath.match(path).hasMatch()) return Service::UsgsFeed;
    if (path == QLatin1String("/fdsnws/event/1/query")) {
        for (const auto& [k, v] : query)
            if (k == QLatin1String("format"))
                return v == QLatin1String("json") ? Service::EmscQuery : Service::UsgsQuery;
        return Service::UsgsQuery;
    }
    if (path == QLatin1String("/api/v3/categories/volcanoes")) return Service::Eonet;
    return Service::Unknown;
}

// For .../summary/all_day.geojson the key is all_day. usgs_summary_all_day.geojson is tried first,
// then usgs_summary.geojson. Unknown requests get an empty body.
QByteArray FakeServices::fixtureBody(const Request& request) const
{
    const QString dir = m_fixturesDir + QLatin1Char('/');
    switch (request.service) {
    case Service::UsgsFeed: {
        // The path was matched against a plain file-name pattern, so the key is safe to use.
        const QString key = request.path.section(QLatin1Char('/'), -1).chopped(int(qstrlen(".geojson")));
        const QByteArray specific = readFile(dir + QStringLiteral("usgs_summary_%1.geojson").arg(key));
        return specific.isEmpty() ? readFile(dir + QStringLiteral("usgs_summary.geojson")) : specific;
    }
    case Service::UsgsQuery:
        return readFile(dir + QStringLiteral("usgs_query.geojson"));
    case Service::EmscQuery:
        return readFile(dir + QStringLiteral("emsc_query.json"));
    case Service::Eonet:
        return readFile(dir + QStringLiteral("eonet_volcanoes.json"));
    case Service::Unknown:
        break;
    }
    return {};
}

// A handler returning nullopt falls through to the path answer, then the service answer. Unknown
// paths with no answer get a 404 JSON error. The default Reply is a 200 with no body, which
// serveNext fills from the fixture.
FakeServices::Reply FakeServices::replyFor(const Request& request) const
{
    if (m_handler)
        if (auto reply = m_handler(request)) return *reply;
    if (auto it = m_pathAnswers.constFind(request.path); it != m_pathAnswers.constEnd()) return *it;
    if (auto it = m_serviceAnswers.constFind(int(request.service)); it != m_serviceAnswers.constEnd())
        return *it;
    if (request.service == Service::Unknown) return Reply{404, QByteArray("{\"error\":\"not found\"}")};
    return Reply{};
}

// Drains every pending socket. The socket is the context of both connections, and deleteLater on
// disconnect nulls the Connection's QPointer.
void FakeServices::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
            connection->buffer += connection->socket->readAll();
            serveNext(connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Loops so several pipelined requests in one buffer are each answered in order. The loop stops
// while a reply holds the connection busy.
void FakeServices::serveNext(const std::shared_ptr<Connection>& connection)
{
    while (!connection->busy && connection->socket) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (connection->buffer.size() > MAX_HEADER_BYTES) connection->socket->abort();
            return;
        }
        // The last Content-Length line wins, matched case-insensitively; without one the body is
        // taken as empty.
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.toLower().startsWith("content-length:"))
                contentLength = line.mid(qsizetype(qstrlen("content-length:"))).trimmed().toLongLong();
        }
        // Waits for the whole body. Example: a header ending at offset 100 with Content-Length 20
        // needs 100 + 4 + 20 = 124 buffered bytes.
        if (connection->buffer.size() < headerEnd + 4 + contentLength) return;

        Request request;
        request.method = requestLine.value(0);
        const QUrl target(QString::fromUtf8(requestLine.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
        request.body = connection->buffer.mid(headerEnd + 4, contentLength);
        request.service = serviceOf(request.path, request.query);
        // The consumed bytes are removed so the next pass starts at the following request.
        connection->buffer.remove(0, headerEnd + 4 + contentLength);
        // Recorded before the reply is chosen, so hung and faulty replies still show up in
        // requests().
        m_requests << request;

        const Reply reply = replyFor(request);
        // Busy stays set for good: later requests on this connection are buffered but never
        // answered.
        if (reply.hang) {
            connection->busy = true;
            return;
        }
        if (reply.streamBytes > 0) {
            stream(connection, reply);
            return;
        }
        // An explicit body, even an empty one, replaces the fixture. Truncation happens before
        // Content-Length is computed, so a 1000-byte fixture goes out as 500 bytes with a matching
        // length of 500.
        QByteArray body = reply.body ? *reply.body : fixtureBody(request);
        if (reply.truncated) body.truncate(body.size() / 2);
        QByteArray message = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                             reasonPhrase(reply.status) + "\r\nContent-Type: " + reply.contentType +
                             "\r\nContent-Length: " + QByteArray::number(body.size()) +
                             (reply.location.isEmpty() ? QByteArray() : "\r\nLocation: " + reply.location) +
                             "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n" + body;
        // The header announces the full body, but only the first half is written: for a 1000-byte
        // body the last 500 bytes of the message are cut. The connection stays busy, then is
        // aborted after 50 ms with a zero linger.
        if (reply.reset) {
            connection->busy = true;
            connection->socket->write(message.left(message.size() - body.size() / 2));
            connection->socket->flush();
            // A zero linger time makes the close a reset instead of an orderly end.
            const linger hard{1, 0};
            ::setsockopt(int(connection->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard);
            // A QPointer copy lets the timer skip the abort if the socket is gone by then.
            QPointer<QTcpSocket> socket = connection->socket;
            QTimer::singleShot(50, socket.data(), [socket] {
                if (socket) socket->abort();
            });
            return;
        }
        // The same half-body cut, then an orderly close, so the client sees fewer bytes than
        // Content-Length promised.
        if (reply.interrupted) {
            connection->socket->write(message.left(message.size() - body.size() / 2));
            connection->socket->disconnectFromHost();
            return;
        }
        // The timer is a child of the socket, so it dies with it. The shared remainder shrinks
        // each tick: a 1000-byte message at 256 bytes a tick takes four ticks (256, 256, 256,
        // 232). Then busy clears and serving resumes.
        if (reply.trickleMs > 0) {
            connection->busy = true;
            auto* pump = new QTimer(connection->socket.data());
            auto rest = std::make_shared<QByteArray>(message);
            QObject::connect(pump, &QTimer::timeout, connection->socket.data(),
                             [this, connection, pump, rest, bytes = qsizetype(reply.trickleBytes)] {
                                 if (!connection->socket) return;
                                 connection->socket->write(rest->left(bytes));
                                 rest->remove(0, bytes);
                                 if (!rest->isEmpty()) return;
                                 pump->deleteLater();
                                 connection->busy = false;
                                 serveNext(connection);
                             });
            pump->start(reply.trickleMs);
            return;
        }
        // Written at once; the loop goes on to the next buffered request.
        if (reply.delayMs <= 0) {
            connection->socket->write(message);
            continue;
        }
        // The socket is the timer's context, and the check inside skips the write if the socket
        // was deleted first.
        connection->busy = true;
        QTimer::singleShot(reply.delayMs, connection->socket.data(), [this, connection, message] {
            if (!connection->socket) return;
            connection->socket->write(message);
            connection->busy = false;
            serveNext(connection);
        });
        return;
    }
}

void FakeServices::stream(const std::shared_ptr<Connection>& connection, const Reply& reply)
{
    // No length: the body ends when the connection does. Filler is made a chunk at a time, only
    // once the socket has sent what it held (over TLS, encrypted and handed to the system), so a
    // body of hundreds of MB costs the server no memory and it goes exactly as fast as the client
    // reads: what is measured is the client.
    connection->busy = true;
    QTcpSocket* socket = connection->socket.data();
    auto* tls = qobject_cast<QSslSocket*>(socket);
    // The body opens a JSON FeatureCollection and its features array, then only spaces follow, so
    // the document is never closed.
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) +
                  "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n\r\n" +
                  "{\"type\":\"FeatureCollection\",\"features\":[");
    // Shared by every copy of refill, so both signals count down the same remainder.
    auto left = std::make_shared<qint64>(reply.streamBytes);
    const QByteArray filler(STREAM_CHUNK, ' ');
    // Example: 600 KiB is sent as 256, 256 and 88 KiB, each only after the queued bytes fall below
    // one chunk, then the connection is closed.
    const auto refill = [socket, tls, left, filler] {
        if (*left == 0 || socket->state() != QAbstractSocket::ConnectedState) return;
        const qint64 queued = socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
        if (queued >= STREAM_CHUNK) return;
        const qsizetype n = qsizetype(std::min(*left, STREAM_CHUNK));
        socket->write(filler.constData(), n);
        *left -= n;
        if (*left == 0) socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    // Over TLS, encrypted writes also drive refill, since the encrypted queue counts toward the
    // limit.
    if (tls) QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, refill);
    // The first call starts the flow; bytesWritten keeps it going after that.
    refill();
}

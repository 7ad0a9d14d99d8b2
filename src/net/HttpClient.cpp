#include "net/HttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace net {

namespace {

// Bytes reserved after every body: the JSON readers scan up to 64 bytes past the end.
constexpr qsizetype BODY_SPARE_BYTES = 64;

QNetworkRequest freshRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    request.setRawHeader("Pragma", "no-cache");
    // HTTP/1.1 only: there the server can send no faster than the client reads (the socket stops
    // being read while the reply's read buffer is full), where Qt's HTTP/2 grants the server more
    // room as data arrives, read or not, so a body's limit could not bound its memory.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

// `body` is what was read of the reply (all of it: the reply has finished).
HttpResponse responseOf(QNetworkReply* reply, QByteArray body)
{
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    if (reply->error() == QNetworkReply::InsecureRedirectError) {
        response.status = 0;
        response.error = QStringLiteral("refused a redirect from https to an insecure address");
        response.failure = Failure::Network;
    } else if (response.status != 0 && (response.status < 200 || response.status > 299)) {
        response.error = QStringLiteral("HTTP %1").arg(response.status);
        response.errorBody = body.left(MAX_ERROR_BODY_BYTES);
        response.failure = Failure::Status;
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = reply->errorString();
        response.failure =
            reply->error() == QNetworkReply::TimeoutError ? Failure::TimedOut : Failure::Network;
    } else
        response.body = std::move(body);
    return response;
}

HttpResponse tooLarge(qint64 maxBytes)
{
    return HttpResponse{
        0, {}, {}, QStringLiteral("response larger than %1 bytes").arg(maxBytes), Failure::BadAnswer};
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient()
{
    for (auto& [id, pending] : m_pending) {
        pending.reply->disconnect();
        pending.reply->abort();
        delete pending.reply;
    }
}

RequestId HttpClient::get(const QUrl& url, ResponseHandler onDone, RequestOptions options)
{
    const RequestId id = m_nextId++;
    QNetworkReply* reply = m_manager.get(freshRequest(url));
    // The body is read and counted as it arrives: what the reply itself may hold meanwhile is
    // bounded, so a server faster than this thread cannot fill memory past the limit.
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    m_pending.emplace(
        id, Pending{.reply = reply, .onDone = std::move(onDone), .maxBodyBytes = options.maxBodyBytes});

    // Bounds the whole request, not only a silence (which is what the stall time-out measures).
    if (options.timeoutMs > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &m_manager, [this, id, timeoutMs = options.timeoutMs] {
            complete(
                id,
                HttpResponse{
                    0, {}, {}, QStringLiteral("timed out after %1 ms").arg(timeoutMs), Failure::TimedOut});
        });
        timer->start(options.timeoutMs);
    }
    // A slow but steady answer may take as long as it needs; silence may not.
    QTimer* stall = nullptr;
    if (options.stallTimeoutMs > 0) {
        stall = new QTimer(reply);
        stall->setSingleShot(true);
        QObject::connect(stall, &QTimer::timeout, &m_manager, [this, id, stallMs = options.stallTimeoutMs] {
            complete(id, HttpResponse{
                             0, {}, {}, QStringLiteral("no data for %1 ms").arg(stallMs), Failure::TimedOut});
        });
        stall->start(options.stallTimeoutMs);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, stall, qOverload<>(&QTimer::start));
    }

    QObject::connect(reply, &QNetworkReply::readyRead, &m_manager, [this, id, stall] {
        if (take(id) && stall) stall->start();
    });
    // A length announced past the limit fails before any of the body is read.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_manager,
                     [this, id, max = options.maxBodyBytes](qint64, qint64 total) {
                         if (total > max) complete(id, tooLarge(max));
                     });
    QObject::connect(reply, &QNetworkReply::finished, &m_manager, [this, id, reply] {
        if (!take(id)) return;
        auto it = m_pending.find(id);
        QByteArray body;
        // Room after the end, so that a JSON reader can scan the body where it is.
        body.reserve(qsizetype(it->second.received) + BODY_SPARE_BYTES);
        for (const QByteArray& part : std::exchange(it->second.parts, {}))
            body += part;
        complete(id, responseOf(reply, std::move(body)));
    });
    return id;
}

bool HttpClient::take(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return false;
    Pending& pending = it->second;
    // One byte past the limit is enough to know the answer is too long; the rest is never read.
    const qint64 room = pending.maxBodyBytes + 1 - pending.received;
    const qint64 available = pending.reply->bytesAvailable();
    if (available > 0) {
        pending.parts += pending.reply->read(std::min(available, room));
        pending.received += pending.parts.last().size();
    }
    if (pending.received <= pending.maxBodyBytes) return true;
    complete(id, tooLarge(pending.maxBodyBytes));
    return false;
}

bool HttpClient::cancel(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return false;
    QNetworkReply* reply = it->second.reply;
    m_pending.erase(it);
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
    return true;
}

void HttpClient::complete(RequestId id, HttpResponse response)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return;
    Pending pending = std::move(it->second);
    m_pending.erase(it);
    pending.reply->disconnect();
    if (pending.reply->isRunning()) {
        pending.reply->abort();
        // A connection given up half-way (a time-out, a stall, an oversized body) is not reused:
        // the next request to that service starts on a fresh one.
        m_manager.clearConnectionCache();
    }
    pending.reply->deleteLater();
    // Last, because the handler may start or cancel other requests.
    if (pending.onDone) pending.onDone(response);
}

void HttpClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, int timeoutMs)
{
    QNetworkRequest request = freshRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace net

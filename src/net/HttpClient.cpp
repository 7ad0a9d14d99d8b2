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
// A download's body goes from the reply to its file this much at a time.
constexpr qsizetype CHUNK_BYTES = 64 * 1024;
// As many as Qt follows by itself; a loop of redirects ends there.
constexpr int MAX_REDIRECTS = 50;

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

HttpResponse writeFailed(PartialFile& file)
{
    return HttpResponse{0,
                        {},
                        {},
                        QStringLiteral("cannot write the download beside %1: %2")
                            .arg(file.destination(), file.file().errorString()),
                        Failure::BadAnswer};
}

// Known once the headers have arrived, before any of the body.
bool hasErrorStatus(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && (status.toInt() < 200 || status.toInt() > 299);
}

// Where a redirect status sends the request; nothing for any other answer.
std::optional<QUrl> redirectTarget(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!location.isValid() || location.isEmpty()) return std::nullopt;
    return reply->url().resolved(location);
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient()
{
    for (auto& [id, pending] : m_pending) {
        if (!pending.reply) continue;
        pending.reply->disconnect();
        pending.reply->abort();
        delete pending.reply;
    }
    // The pending downloads' files go with m_pending.
}

RequestId HttpClient::get(const QUrl& url, ResponseHandler onDone, RequestOptions options)
{
    Pending pending;
    pending.onDone = std::move(onDone);
    return start(url, std::move(pending), options);
}

RequestId HttpClient::download(const QUrl& url, const QString& destination, DownloadHandler onDone,
                               RequestOptions options, BodyObserver onBody)
{
    Pending pending;
    pending.onDownloaded = std::move(onDone);
    pending.onBody = std::move(onBody);
    auto made = PartialFile::create(destination);
    if (!made) {
        // Nothing is sent; the handler still runs from the event loop, never from in here.
        const RequestId id = m_nextId++;
        m_pending.emplace(id, std::move(pending));
        QMetaObject::invokeMethod(
            &m_manager,
            [this, id, error = made.error()] {
                complete(id, HttpResponse{0, {}, {}, error, Failure::BadAnswer});
            },
            Qt::QueuedConnection);
        return id;
    }
    pending.file = std::move(*made);
    return start(url, std::move(pending), options);
}

RequestId HttpClient::start(const QUrl& url, Pending pending, const RequestOptions& options)
{
    const RequestId id = m_nextId++;
    pending.maxBodyBytes = options.maxBodyBytes;
    // Bounds the whole request, not only a silence (which is what the stall time-out measures).
    if (options.timeoutMs > 0) {
        pending.deadline = new QTimer;
        pending.deadline->setSingleShot(true);
        QObject::connect(pending.deadline, &QTimer::timeout, &m_manager,
                         [this, id, timeoutMs = options.timeoutMs] {
                             complete(id, HttpResponse{0,
                                                       {},
                                                       {},
                                                       QStringLiteral("timed out after %1 ms").arg(timeoutMs),
                                                       Failure::TimedOut});
                         });
        pending.deadline->start(options.timeoutMs);
    }
    // A slow but steady answer may take as long as it needs; silence may not.
    if (options.stallTimeoutMs > 0) {
        pending.stall = new QTimer;
        pending.stall->setSingleShot(true);
        QObject::connect(
            pending.stall, &QTimer::timeout, &m_manager, [this, id, stallMs = options.stallTimeoutMs] {
                complete(id,
                         HttpResponse{
                             0, {}, {}, QStringLiteral("no data for %1 ms").arg(stallMs), Failure::TimedOut});
            });
        pending.stall->start(options.stallTimeoutMs);
    }
    send(id, m_pending.emplace(id, std::move(pending)).first->second, url);
    return id;
}

void HttpClient::send(RequestId id, Pending& pending, const QUrl& url)
{
    QNetworkRequest request = freshRequest(url);
    // Qt's own following of a redirect loses the reply's read-buffer bound (the request after it
    // reads as fast as the server sends, whatever this thread takes), so a redirect is followed
    // here, as a request of its own with the same bounds (finish()).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_manager.get(request);
    // The body is read and counted as it arrives: what the reply itself may hold meanwhile is
    // bounded, so a server faster than this thread cannot fill memory past the limit. Nor can
    // the reply take in more than one byte past the limit, which is all it takes to refuse it.
    reply->setReadBufferSize(std::clamp(pending.maxBodyBytes + 1, qint64(1), READ_BUFFER_BYTES));
    pending.reply = reply;
    // The time-outs span the redirects: they go with the reply of the moment.
    if (pending.deadline) pending.deadline->setParent(reply);
    if (QTimer* stall = pending.stall) {
        stall->setParent(reply);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, stall, qOverload<>(&QTimer::start));
    }

    QObject::connect(reply, &QNetworkReply::readyRead, &m_manager, [this, id] {
        if (!take(id)) return;
        if (QTimer* stall = m_pending.find(id)->second.stall) stall->start();
    });
    // A length announced past the limit fails before any of the body is read.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &m_manager,
                     [this, id, max = pending.maxBodyBytes](qint64, qint64 total) {
                         if (total > max) complete(id, tooLarge(max));
                     });
    QObject::connect(reply, &QNetworkReply::finished, &m_manager, [this, id] { finish(id); });
}

void HttpClient::follow(RequestId id, Pending& pending, const QUrl& target)
{
    const QString from = pending.reply->url().scheme().toLower();
    const QString to = target.scheme().toLower();
    if (from == QLatin1String("https") && to != QLatin1String("https")) {
        complete(id, HttpResponse{0,
                                  {},
                                  {},
                                  QStringLiteral("refused a redirect from https to an insecure address"),
                                  Failure::Network});
        return;
    }
    if (to != QLatin1String("http") && to != QLatin1String("https")) {
        complete(id, HttpResponse{0,
                                  {},
                                  {},
                                  QStringLiteral("refused a redirect to %1").arg(target.toDisplayString()),
                                  Failure::Network});
        return;
    }
    if (++pending.redirects > MAX_REDIRECTS) {
        complete(
            id,
            HttpResponse{
                0, {}, {}, QStringLiteral("more than %1 redirects").arg(MAX_REDIRECTS), Failure::Network});
        return;
    }
    QNetworkReply* done = pending.reply;
    done->disconnect();
    // What the redirect's own body held is not the answer's.
    pending.received = 0;
    pending.parts.clear();
    send(id, pending, target);
    done->deleteLater(); // after send(): the timers were its children until then
}

void HttpClient::finish(RequestId id)
{
    if (!take(id)) return;
    auto it = m_pending.find(id);
    Pending& pending = it->second;
    if (const auto target = redirectTarget(pending.reply)) {
        follow(id, pending, *target);
        return;
    }
    QByteArray body;
    // Room after the end, so that a JSON reader can scan the body where it is.
    body.reserve(qsizetype(pending.file ? 0 : pending.received) + BODY_SPARE_BYTES);
    // Each part is let go once copied, so the body is not held twice.
    for (QByteArray& part : pending.parts) {
        body += part;
        part = QByteArray();
    }
    pending.parts.clear();
    if (pending.file && !pending.file->file().flush()) {
        complete(id, writeFailed(*pending.file));
        return;
    }
    complete(id, responseOf(pending.reply, std::move(body)));
}

bool HttpClient::take(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return false;
    Pending& pending = it->second;
    // One byte past the limit is enough to know the answer is too long; the rest is never read.
    const qint64 room = pending.maxBodyBytes + 1 - pending.received;
    const bool errorStatus = hasErrorStatus(pending.reply);
    if (pending.file && !errorStatus) {
        if (!takeIntoFile(id, pending, room)) return false;
    } else if (const qint64 available = pending.reply->bytesAvailable(); available > 0) {
        QByteArray part = pending.reply->read(std::min(available, room));
        pending.received += part.size();
        // Of an error status's body only its start is shown, so only that is kept.
        if (errorStatus) {
            qsizetype kept = 0;
            for (const QByteArray& p : pending.parts)
                kept += p.size();
            part.truncate(std::max<qsizetype>(0, MAX_ERROR_BODY_BYTES - kept));
        }
        if (!part.isEmpty()) pending.parts += std::move(part);
    }
    if (pending.received <= pending.maxBodyBytes) return true;
    complete(id, tooLarge(pending.maxBodyBytes));
    return false;
}

bool HttpClient::takeIntoFile(RequestId id, Pending& pending, qint64 room)
{
    if (m_chunk.size() < CHUNK_BYTES) m_chunk.resize(CHUNK_BYTES);
    QFile& file = pending.file->file();
    while (room > 0) {
        const qint64 n = pending.reply->read(m_chunk.data(), std::min<qint64>(room, CHUNK_BYTES));
        if (n <= 0) break;
        room -= n;
        pending.received += n;
        // A part that passes the limit is not written: the request fails with it.
        if (pending.received > pending.maxBodyBytes) break;
        if (file.write(m_chunk.constData(), n) != n) {
            complete(id, writeFailed(*pending.file));
            return false;
        }
        if (pending.onBody) pending.onBody(QByteArrayView(m_chunk.constData(), qsizetype(n)));
    }
    return true;
}

bool HttpClient::cancel(RequestId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return false;
    QNetworkReply* reply = it->second.reply;
    m_pending.erase(it); // and with it a download's file
    if (reply) {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    return true;
}

void HttpClient::complete(RequestId id, HttpResponse response)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return;
    Pending pending = std::move(it->second);
    m_pending.erase(it);
    if (QNetworkReply* reply = pending.reply) {
        reply->disconnect();
        if (reply->isRunning()) {
            reply->abort();
            // A connection given up half-way (a time-out, a stall, an oversized body) is not
            // reused: the next request to that service starts on a fresh one.
            m_manager.clearConnectionCache();
        }
        reply->deleteLater();
    }
    // Last, because the handler may start or cancel other requests.
    if (pending.onDownloaded) {
        DownloadResponse downloaded{response.status,           std::nullopt,
                                    pending.received,          std::move(response.errorBody),
                                    std::move(response.error), response.failure};
        if (downloaded.ok()) downloaded.file = std::move(pending.file);
        // A failed download's file is gone before its handler runs.
        pending.file.reset();
        pending.onDownloaded(std::move(downloaded));
    } else if (pending.onDone) {
        pending.onDone(response);
    }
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

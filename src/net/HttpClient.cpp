#include "net/HttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace net {

namespace {

QNetworkRequest freshRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    request.setRawHeader("Pragma", "no-cache");
    return request;
}

HttpResponse responseOf(QNetworkReply* reply)
{
    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    if (reply->error() == QNetworkReply::InsecureRedirectError) {
        response.status = 0;
        response.error = QStringLiteral("refused a redirect from https to an insecure address");
    } else if (response.status != 0 && (response.status < 200 || response.status > 299)) {
        response.error = QStringLiteral("HTTP %1").arg(response.status);
        response.errorBody = reply->read(MAX_ERROR_BODY_BYTES);
    } else if (reply->error() != QNetworkReply::NoError)
        response.error = reply->errorString();
    else
        response.body = reply->readAll();
    return response;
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
    m_pending.emplace(id, Pending{reply, std::move(onDone)});

    // Bounds the whole request, not only a silence (which is what the stall time-out measures).
    if (options.timeoutMs > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &m_manager, [this, id, timeoutMs = options.timeoutMs] {
            complete(id, HttpResponse{0, {}, {}, QStringLiteral("timed out after %1 ms").arg(timeoutMs)});
        });
        timer->start(options.timeoutMs);
    }
    // A slow but steady answer may take as long as it needs; silence may not.
    QTimer* stall = nullptr;
    if (options.stallTimeoutMs > 0) {
        stall = new QTimer(reply);
        stall->setSingleShot(true);
        QObject::connect(stall, &QTimer::timeout, &m_manager, [this, id, stallMs = options.stallTimeoutMs] {
            complete(id, HttpResponse{0, {}, {}, QStringLiteral("no data for %1 ms").arg(stallMs)});
        });
        stall->start(options.stallTimeoutMs);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, stall, qOverload<>(&QTimer::start));
    }

    QObject::connect(
        reply, &QNetworkReply::downloadProgress, &m_manager,
        [this, id, stall, max = options.maxBodyBytes](qint64 received, qint64 total) {
            if (received > max || total > max) {
                complete(id,
                         HttpResponse{0, {}, {}, QStringLiteral("response larger than %1 bytes").arg(max)});
                return;
            }
            if (stall) stall->start();
        });
    QObject::connect(reply, &QNetworkReply::finished, &m_manager,
                     [this, id, reply] { complete(id, responseOf(reply)); });
    return id;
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

#pragma once
// The one way the application talks HTTP: GET that bypasses every cache, with a time-out and
// cancellation, its body in memory or streamed to a file, and fire-and-forget POST. One small
// class over one QNetworkAccessManager.
//
// Handlers run on the thread that owns the client, from the event loop, never from inside get().
// Destroying the client (or cancelling a request) aborts the request and its handler never runs,
// so a handler may safely capture the object that owns the client.
//
// Redirects of a GET are followed by the client itself (never from https to http, at most 50),
// each hop under the request's time-outs and size limit.

#include "net/PartialFile.h"

#include "net/Failure.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

class QNetworkReply;
class QTimer;

namespace net {

inline constexpr int DEFAULT_TIMEOUT_MS = 60000;
// A body of get() is held in memory until it is complete: a longer one is refused as soon as it
// passes the limit, so no answer costs more memory than that. A download's body goes to its file
// as it arrives; the limit bounds the file.
inline constexpr qint64 DEFAULT_MAX_BODY_BYTES = qint64(64) * 1024 * 1024;
inline constexpr qsizetype MAX_ERROR_BODY_BYTES = 4096;
// The most an answer may have received beyond what the client has read and counted (never more
// than its limit): the network stops reading from the server while this much waits, however fast
// the server sends.
inline constexpr qint64 READ_BUFFER_BYTES = 512 * 1024;

struct HttpResponse
{
    int status = 0;       // HTTP status code, 0 when no answer arrived
    QByteArray body;      // only for a success status
    QByteArray errorBody; // the start of the body of an error status (what the service says)
    QString error;        // empty on success; "HTTP 503", the network error, or the time-out
    Failure failure = Failure::None;
    bool ok() const { return error.isEmpty(); }
};

// What download() ends with: the body is in `file`, never in memory.
struct DownloadResponse
{
    int status = 0;
    std::optional<PartialFile> file; // only for a success: the whole body, beside its destination
    qint64 bytes = 0;                // the body's length (in `file`)
    QByteArray errorBody;            // as in HttpResponse
    QString error;
    Failure failure = Failure::None;
    bool ok() const { return error.isEmpty(); }
};

using ResponseHandler = std::function<void(const HttpResponse&)>;
using DownloadHandler = std::function<void(DownloadResponse)>;
// Sees every part of a download's body as it is written, in order (to hash it on the way).
using BodyObserver = std::function<void(QByteArrayView part)>;
using RequestId = std::uint64_t;

struct RequestOptions
{
    int timeoutMs = DEFAULT_TIMEOUT_MS; // whole request, from sending to the last byte; 0: no limit
    int stallTimeoutMs = 0;             // longest wait for the next byte; 0: no limit
    qint64 maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
};

class HttpClient
{
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A non-2xx status, a network error, an oversized body, the time-out or a stall is an error
    // response.
    RequestId get(const QUrl& url, ResponseHandler onDone, RequestOptions options = {});
    // get() for a long body: it is written to a new file beside `destination` (a PartialFile) as
    // it arrives, so what the client holds of it is one read buffer at most. The file comes to
    // the handler with a success only: on any failure (the limit passed, a network error, the
    // time-out, a stall, a write error), a cancel or the client's destruction it is removed.
    RequestId download(const QUrl& url, const QString& destination, DownloadHandler onDone,
                       RequestOptions options = {}, BodyObserver onBody = {});
    // Aborts a pending request without calling its handler; false when it already finished.
    bool cancel(RequestId id);
    // Sends and forgets: the answer and any failure are ignored.
    void post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
              int timeoutMs = DEFAULT_TIMEOUT_MS);

    std::size_t pendingCount() const { return m_pending.size(); }

  private:
    struct Pending
    {
        QNetworkReply* reply = nullptr; // null for a download whose file could not be made
        ResponseHandler onDone;         // get()
        DownloadHandler onDownloaded;   // download()
        std::optional<PartialFile> file;
        BodyObserver onBody;
        // What was read so far, never more than the limit: kept as read and joined once complete,
        // because a growing array is copied on each growth and would hold up to twice as much. A
        // download keeps here only the start of an error status's body.
        QByteArrayList parts;
        qint64 received = 0;
        qint64 maxBodyBytes = DEFAULT_MAX_BODY_BYTES;
        QTimer* deadline = nullptr; // children of the reply of the moment
        QTimer* stall = nullptr;
        int redirects = 0;
    };
    RequestId start(const QUrl& url, Pending pending, const RequestOptions& options);
    // Sends the request for `url` as the pending request's reply.
    void send(RequestId id, Pending& pending, const QUrl& url);
    void follow(RequestId id, Pending& pending, const QUrl& target);
    // Moves what the reply has received into the pending body or its file; false (and the
    // request ended with its error) once the body passes its limit or cannot be written.
    bool take(RequestId id);
    bool takeIntoFile(RequestId id, Pending& pending, qint64 room);
    void finish(RequestId id);
    void complete(RequestId id, HttpResponse response);

    QNetworkAccessManager m_manager;
    std::unordered_map<RequestId, Pending> m_pending;
    RequestId m_nextId = 1;
    QByteArray m_chunk; // the one buffer a download's body passes through on its way to the file
};

} // namespace net

/*
 * Lets a later start pass a link to the running instance over a local socket. listen() makes the
 * first instance the server; handOff() from a later start connects, writes one newline-terminated
 * line and waits for "ok". On the server, onConnection gives each socket a deadline timer and a
 * HandOffMessage that gathers bytes until a newline completes the link, which is acknowledged and
 * emitted as linkReceived, or until the line grows too long and the socket is aborted.
 */
#include "host/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace host {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "vellora.instance")

} // namespace

// Once Complete or Refused the state never changes, and bytes after the first newline are ignored;
// "abc" then "def\n" give the link "abcdef". The size check comes before appending, so m_line
// never exceeds MAX_MESSAGE_BYTES.
HandOffMessage::State HandOffMessage::feed(QByteArrayView bytes)
{
    if (m_state != State::Waiting) return m_state;
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArrayView part = newline < 0 ? bytes : bytes.first(newline + 1);
    // A longer line is refused as soon as it is seen to be longer, without keeping it.
    if (part.size() > SingleInstance::MAX_MESSAGE_BYTES - m_line.size()) return m_state = State::Refused;
    m_line.append(part);
    if (newline < 0) return m_state;
    // chopped(1) drops the newline and trimmed() any surrounding white space such as a carriage
    // return.
    m_link = QString::fromUtf8(m_line.chopped(1).trimmed());
    m_line.clear();
    return m_state = State::Complete;
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    // Derived from the settings file's path, so starts sharing one settings store meet at one
    // server; 24 hex digits keep the name short.
    const QString store = QSettings().fileName();
    const QByteArray hash = QCryptographicHash::hash(store.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("vellora-") + QString::fromLatin1(hash.left(24));
}

bool SingleInstance::handOff(const QString& link) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(HAND_OFF_TIMEOUT_MS)) return false;
    QByteArray message = link.toUtf8();
    // A newline would end the line early; truncating to MAX_MESSAGE_BYTES - 1 leaves room for the
    // terminating newline within the server's limit.
    message.replace('\n', ' ');
    message.truncate(MAX_MESSAGE_BYTES - 1);
    socket.write(message + '\n');
    if (!socket.waitForBytesWritten(HAND_OFF_TIMEOUT_MS)) return false;
    // The first instance answers once it has read the line, so the link is never lost in flight.
    return socket.waitForReadyRead(HAND_OFF_ANSWER_TIMEOUT_MS) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen()
{
    if (m_server) return true;
    auto* server = new QLocalServer(this);
    // Only the same user may connect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        // A socket left by a program that crashed: nobody answers on it, so take it over.
        QLocalServer::removeServer(m_serverName);
        if (!server->listen(m_serverName)) {
            qCWarning(lcInstance).noquote()
                << "cannot receive links from later starts:" << server->errorString();
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The socket frees itself on disconnect, and the timer, its child, goes with it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        // A client that never completes its line is cut off at the deadline.
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        deadline->start(HAND_OFF_ANSWER_TIMEOUT_MS);
        auto message = std::make_shared<HandOffMessage>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, message] {
            // Data arriving after completion or refusal is ignored.
            if (message->state() != HandOffMessage::State::Waiting) return;
            switch (message->feed(socket->readAll())) {
            case HandOffMessage::State::Waiting:
                return;
            case HandOffMessage::State::Refused:
                qCWarning(lcInstance) << "dropped a hand-off longer than" << MAX_MESSAGE_BYTES << "bytes";
                socket->abort();
                return;
            case HandOffMessage::State::Complete:
                // The answer is written before disconnecting; disconnectFromServer waits for
                // pending data, so the client sees "ok".
                socket->write("ok\n");
                socket->disconnectFromServer();
                emit linkReceived(message->link());
                return;
            }
        });
    }
}

} // namespace host

#include "host/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>

namespace host {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "vellora.instance")

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        deadline->start(HAND_OFF_ANSWER_TIMEOUT_MS);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= MAX_MESSAGE_BYTES) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(MAX_MESSAGE_BYTES).trimmed();
            socket->write("ok\n");
            socket->disconnectFromServer();
            emit linkReceived(QString::fromUtf8(line));
        });
    }
}

} // namespace host

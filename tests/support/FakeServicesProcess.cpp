/*
 * Runs the fake server as a child program and gives tests a base URL for it. start() stops any
 * earlier child, passes the reply to it as one line of JSON and, for HTTPS, writes the certificate
 * and key into the temporary directory for the child to read. It then waits for the child's
 * "listening on <port>" line and builds the base URL from that port. url() puts a path on that
 * base. stop() and the destructor close the child's standard input, which is the child's signal to
 * exit.
 */
#include "FakeServicesProcess.h"

#include "ReplyJson.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>

namespace {

constexpr int START_TIMEOUT_MS = 30000; // a loaded machine starts a Qt program slowly

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and every byte is written, so a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

FakeServicesProcess::FakeServicesProcess() = default;

FakeServicesProcess::~FakeServicesProcess()
{
    stop();
}

void FakeServicesProcess::stop()
{
    if (!m_process) return;
    // Closing standard input asks the child to exit; if it is still running after 5 s it is
    // killed, and the wait is repeated so the process has ended before the QProcess is destroyed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool FakeServicesProcess::start(const FakeServices::Reply& reply, const QSslConfiguration* tls)
{
    // Only one child runs at a time; a second start() replaces the first.
    stop();
    QStringList arguments{QStringLiteral("--reply"), QString::fromLatin1(replyToJson(reply))};
    if (tls) {
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        if (!m_dir.isValid() || !writeFile(cert, tls->localCertificate().toPem()) ||
            !writeFile(key, tls->privateKey().toPem())) {
            m_error = QStringLiteral("cannot write the certificate for the server");
            return false;
        }
        arguments << QStringLiteral("--tls") << cert << key;
    }
    m_process = std::make_unique<QProcess>();
    // The child's error output goes to this process's error output, so its messages show in the
    // test log, while its standard output stays readable for the port line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VELLORA_FAKE_SERVICES_SERVER), arguments);
    if (!m_process->waitForStarted(START_TIMEOUT_MS)) {
        m_error = QStringLiteral("cannot start %1: %2")
                      .arg(QStringLiteral(VELLORA_FAKE_SERVICES_SERVER), m_process->errorString());
        return false;
    }
    // Its first line: "listening on <port>".
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    // Polls in 100 ms steps until a whole line has arrived, the time limit passes or the child
    // exits; an empty line then fails the prefix check below.
    while (!m_process->canReadLine() && clock.elapsed() < START_TIMEOUT_MS &&
           m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(100);
    line = m_process->readLine().trimmed();
    if (!line.startsWith("listening on ")) {
        m_error = QStringLiteral("the server did not start: ") + QString::fromLatin1(line);
        stop();
        return false;
    }
    m_base = QUrl(QStringLiteral("%1://127.0.0.1:%2")
                      .arg(tls ? QStringLiteral("https") : QStringLiteral("http"),
                           QString::fromLatin1(line.mid(qsizetype(qstrlen("listening on "))))));
    return true;
}

QUrl FakeServicesProcess::url(const QString& path) const
{
    QUrl url = m_base;
    url.setPath(path);
    return url;
}

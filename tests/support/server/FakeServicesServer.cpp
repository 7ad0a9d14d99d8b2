// FakeServices in a process of its own, answering every request with the reply given on the
// command line (tests/support/FakeServicesProcess.h starts it):
//
//   fake_services_server --reply <JSON of the reply> [--tls <cert.pem> <key.pem>]
//
// Prints "listening on <port>", then serves until its standard input closes, which it does when
// the process that started it ends, however it ends.
#include "FakeServices.h"
#include "ReplyJson.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <cstdio>

#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int fail(const char* message)
{
    std::fprintf(stderr, "fake_services_server: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype replyAt = arguments.indexOf(QStringLiteral("--reply"));
    if (replyAt < 0 || replyAt + 1 >= arguments.size())
        return fail("usage: --reply <json> [--tls <cert> <key>]");
    const auto reply = replyFromJson(arguments[replyAt + 1].toLatin1());
    if (!reply) return fail("the reply is not JSON");

    FakeServices server;
    server.setHandler([reply](const FakeServices::Request&) { return reply; });
    bool listening = false;
    if (const qsizetype tlsAt = arguments.indexOf(QStringLiteral("--tls")); tlsAt >= 0) {
        if (tlsAt + 2 >= arguments.size()) return fail("--tls needs a certificate and a key");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readFile(arguments[tlsAt + 1])));
        tls.setPrivateKey(QSslKey(readFile(arguments[tlsAt + 2]), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (tls.localCertificate().isNull() || tls.privateKey().isNull())
            return fail("the certificate or the key is unreadable");
        listening = server.startTls(tls);
    } else {
        listening = server.start();
    }
    if (!listening) return fail("cannot listen on 127.0.0.1");
    std::printf("listening on %d\n", server.baseUrl().port());
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}

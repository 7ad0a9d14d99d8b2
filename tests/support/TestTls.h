#pragma once
// A throwaway TLS certificate for 127.0.0.1, made with the openssl program for one test run, so
// that FakeServices::startTls can serve HTTPS on loopback. trustInThisProcess() makes every client
// of this test process (Qt's default TLS configuration) accept it; nothing else trusts it.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

#include <optional>

struct TestTls
{
    QSslCertificate certificate;
    QSslConfiguration serverConfiguration;

    // Nothing when openssl is missing or fails.
    static std::optional<TestTls> make()
    {
        QTemporaryDir dir;
        if (!dir.isValid()) return std::nullopt;
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", keyPath, "-out", certPath, "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0)
            return std::nullopt;
        QFile keyFile(keyPath), certFile(certPath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) return std::nullopt;
        TestTls tls;
        const QSslKey key(keyFile.readAll(), QSsl::Ec);
        tls.certificate = QSslCertificate(certFile.readAll());
        if (key.isNull() || tls.certificate.isNull()) return std::nullopt;
        tls.serverConfiguration = QSslConfiguration::defaultConfiguration();
        tls.serverConfiguration.setLocalCertificate(tls.certificate);
        tls.serverConfiguration.setPrivateKey(key);
        tls.serverConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }

    void trustInThisProcess() const
    {
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(client);
    }
};

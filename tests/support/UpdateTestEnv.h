#pragma once
// The updater's test world: a release server on loopback HTTPS (FakeServices with a throwaway
// certificate this process trusts) and a throwaway signing key. Tests that include this link
// vellora_host and libsodium.

#include "FakeServices.h"
#include "QuakeTestEnv.h"
#include "TestSigningKey.h"
#include "TestTls.h"

#include "host/update/UpdateService.h"

#include <QJsonDocument>
#include <QJsonObject>

inline const QString MANIFEST_PATH = QStringLiteral("/projects/vellora/app/latest.json");
inline const QString BUILD_PATH = QStringLiteral("/projects/vellora/app/vellora-next");

class UpdateTestEnv
{
  public:
    TestSigningKey key;
    FakeServices server;

    // False (with the reason in `error`) when no certificate could be made.
    bool start()
    {
        tls = TestTls::make();
        if (!tls) return false;
        tls->trustInThisProcess();
        return server.startTls(tls->serverConfiguration);
    }

    QUrl url(const QString& path) const
    {
        QUrl u = server.baseUrl();
        u.setPath(path);
        return u;
    }

    host::update::UpdateConfig config() const
    {
        host::update::UpdateConfig c;
        c.endpoint = url(MANIFEST_PATH);
        c.publicKey = key.publicKeyBase64();
        c.installedVersion = QStringLiteral("1.1.0");
        c.manifestTimeoutMs = 5000;
        c.downloadTimeoutMs = 5000;
        return c;
    }

    static QByteArray manifest(const QString& version, const QUrl& url, const QByteArray& signatureFile)
    {
        QJsonObject entry{{"url", url.toString()},
                          {"signature", QString::fromLatin1(signatureFile.toBase64())}};
        QJsonObject root{{"version", version},
                         {"notes", "Faster globe"},
                         {"pub_date", "2025-01-31T12:00:00Z"},
                         {"platforms", QJsonObject{{"linux-x86_64", entry}}}};
        return QJsonDocument(root).toJson();
    }

    // The server offers `version` with `build` signed by `signer`.
    void offer(const QString& version, const QByteArray& build, const TestSigningKey& signer)
    {
        server.answer(MANIFEST_PATH,
                      FakeServices::Reply::json(manifest(version, url(BUILD_PATH), signer.sign(build))));
        server.answer(BUILD_PATH, FakeServices::Reply::json(build));
    }
    void offer(const QString& version, const QByteArray& build) { offer(version, build, key); }

    std::optional<TestTls> tls;
};

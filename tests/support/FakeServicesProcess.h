#pragma once
// FakeServices in a process of its own (tests/support/server), answering every request with one
// reply. A test that measures its own memory takes the long bodies from there, reached through a
// redirect from its usual fake, so that the server's buffers are not counted with the client's.
//
//   FakeServicesProcess remote;
//   ASSERT_TRUE(remote.start(FakeServices::Reply::huge(300 * MB), &tls->serverConfiguration));
//   fake.answer(service, FakeServices::Reply::redirect(remote.url(path).toEncoded()));
//
// The process ends with this object (or with the test process: it serves until its standard
// input closes).

#include "FakeServices.h"

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QProcess;
class QSslConfiguration;

class FakeServicesProcess
{
  public:
    FakeServicesProcess();
    ~FakeServicesProcess();
    FakeServicesProcess(const FakeServicesProcess&) = delete;
    FakeServicesProcess& operator=(const FakeServicesProcess&) = delete;

    // Serves `reply` over HTTPS with the certificate and key of `tls` when given, else over
    // HTTP. False (with the reason in error()) when the server did not start.
    bool start(const FakeServices::Reply& reply, const QSslConfiguration* tls = nullptr);
    QUrl url(const QString& path) const;
    const QString& error() const { return m_error; }

  private:
    void stop();

    std::unique_ptr<QProcess> m_process;
    QTemporaryDir m_dir;
    QUrl m_base;
    QString m_error;
};

#pragma once
// The updater service: fetches the signed release manifest over HTTPS, compares its version with
// the installed one, downloads the installer of a newer release and verifies its minisign
// signature against the public key built into the application. It never installs anything
// itself; installing takes a VerifiedInstaller, which only a passed verification makes.
//
// Every request is bounded in time and size. Handlers run on the thread that owns the service,
// from the event loop; destroying the service cancels its requests and their handlers never run.
// There is no switch that accepts plain http: tests reach a loopback fake over HTTPS with a
// throwaway certificate their process trusts.

#include "base/Result.h"

#include "host/update/Minisign.h"
#include "host/update/ReleaseManifest.h"
#include "net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace host::update {

// The installer is held in memory until its signature is checked, so it is refused once it
// passes this size (several times a release's real size).
inline constexpr qint64 MAX_INSTALLER_BYTES = qint64(128) * 1024 * 1024;
inline constexpr int MANIFEST_TIMEOUT_MS = 30000;
inline constexpr int DOWNLOAD_TIMEOUT_MS = 15 * 60 * 1000;
// A download that sends nothing for this long is given up before its whole time-out.
inline constexpr int DOWNLOAD_STALL_TIMEOUT_MS = 60000;

struct UpdateConfig
{
    QUrl endpoint;        // the manifest; empty when the build has none
    QByteArray publicKey; // the release-signing minisign public key (Base64 of the key file)
    QString installedVersion;
    QStringList targets = platformTargets();
    qint64 maxInstallerBytes = MAX_INSTALLER_BYTES;
    int manifestTimeoutMs = MANIFEST_TIMEOUT_MS;
    int downloadTimeoutMs = DOWNLOAD_TIMEOUT_MS;
    int downloadStallTimeoutMs = DOWNLOAD_STALL_TIMEOUT_MS;
};

// The configuration this build was made with (the endpoint from the service endpoints, which
// the command line and the environment may override), or why it is unusable: a build whose
// built-in public key is malformed must not run its updater. Without a key there is no endpoint.
base::Result<UpdateConfig> builtInConfig(const QUrl& endpoint);

// Downloaded bytes whose signature by the trusted key was verified.
class VerifiedInstaller
{
  public:
    const QByteArray& bytes() const { return m_bytes; }

  private:
    friend class UpdateService;
    explicit VerifiedInstaller(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

// The endpoint with {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} (also
// percent-encoded) replaced by this build's values.
QUrl substituteEndpoint(const QUrl& endpoint, const QString& installedVersion);

class UpdateService
{
  public:
    // A newer release, nothing when the installed version is current, or the error text.
    using CheckResult = base::Result<std::optional<Release>>;
    using InstallerResult = base::Result<VerifiedInstaller>;

    explicit UpdateService(UpdateConfig config);

    const UpdateConfig& config() const { return m_config; }
    bool hasEndpoint() const { return !m_config.endpoint.isEmpty(); }

    void check(std::function<void(const CheckResult&)> onDone);
    // Downloads the release's installer and verifies it; the bytes come back only if it passed.
    void downloadVerified(const Release& release, std::function<void(InstallerResult)> onDone);

    // The verification alone (also what downloadVerified runs on the bytes it received).
    InstallerResult verify(QByteArray bytes, const QByteArray& signatureFile) const;

  private:
    UpdateConfig m_config;
    net::HttpClient m_http;
};

} // namespace host::update

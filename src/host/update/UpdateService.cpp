/*
 * Checks a release manifest for a newer version, then downloads and verifies its installer. check
 * tests the endpoint, its scheme and the installed version, fills the endpoint's variables,
 * fetches the manifest within size and time bounds, parses it for the configured targets and
 * reports a release only when it is newer. downloadVerified refuses a non-https address or an
 * unusable signature before downloading, streams the installer to a file (hashing it on the way
 * when the signature is prehashed), and passes the file to verify. verify yields a
 * VerifiedInstaller only when the signature check passes.
 */
#include "host/update/UpdateService.h"

#include <QDebug>

#include <memory>

namespace host::update {

namespace {

#if defined(Q_OS_WIN)
// The values substituted into the endpoint: "windows" and "nsis" on Windows, "linux" and "bin"
// elsewhere.
constexpr const char* TARGET_OS = "windows";
constexpr const char* BUNDLE_TYPE = "nsis";
#else
constexpr const char* TARGET_OS = "linux";
constexpr const char* BUNDLE_TYPE = "bin";
#endif
constexpr const char* TARGET_ARCH = "x86_64";

// Any 2xx status counts as success.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

base::Result<UpdateConfig> builtInConfig(const QUrl& endpoint)
{
    UpdateConfig config;
    config.installedVersion = QStringLiteral(VELLORA_VERSION);
    config.publicKey = QByteArrayLiteral(VELLORA_UPDATE_PUBKEY);
    // An empty key leaves the endpoint empty, so check reports ERROR_NO_ENDPOINTS.
    if (config.publicKey.isEmpty()) {
        // Without a key nothing could ever be installed: such a build has no updater endpoint.
        if (!endpoint.isEmpty())
            qWarning().noquote() << "Ignoring the update endpoint: this build has no update signing key";
        return config;
    }
    // The key is parsed here only to reject a malformed one early; config keeps the raw text,
    // which signatureCheck parses again.
    const auto key = parsePublicKey(config.publicKey);
    if (!key)
        return base::fail(QStringLiteral("the built-in update public key is malformed: ") + key.error());
    config.endpoint = endpoint;
    return config;
}

QUrl substituteEndpoint(const QUrl& endpoint, const QString& installedVersion)
{
    QString text = endpoint.toString(QUrl::FullyEncoded);
    const std::pair<const char*, QString> variables[] = {
        {"current_version", installedVersion},
        {"target", QString::fromLatin1(TARGET_OS)},
        {"arch", QString::fromLatin1(TARGET_ARCH)},
        {"bundle_type", QString::fromLatin1(BUNDLE_TYPE)},
    };
    for (const auto& [name, value] : variables) {
        const QString key = QString::fromLatin1(name);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        text.replace(QStringLiteral("{{") + key + QStringLiteral("}}"), encoded);
        text.replace(QStringLiteral("%7B%7B") + key + QStringLiteral("%7D%7D"), encoded, Qt::CaseInsensitive);
    }
    // StrictMode makes malformed text give an invalid QUrl instead of a corrected one.
    return QUrl(text, QUrl::StrictMode);
}

UpdateService::UpdateService(UpdateConfig config) : m_config(std::move(config)) {}

void UpdateService::check(std::function<void(const CheckResult&)> onDone)
{
    if (m_config.endpoint.isEmpty()) {
        onDone(base::fail(QString::fromLatin1(ERROR_NO_ENDPOINTS)));
        return;
    }
    // The scheme is lowercased first, so "HTTPS" passes too.
    if (m_config.endpoint.scheme().toLower() != QLatin1String("https")) {
        onDone(base::fail(QString::fromLatin1(ERROR_INSECURE_ENDPOINT)));
        return;
    }
    // A bad build version fails here, before any request is made.
    const auto installed = SemVer::parse(m_config.installedVersion);
    if (!installed) {
        onDone(base::fail(QStringLiteral("the installed version is not a semantic version: ") +
                          m_config.installedVersion));
        return;
    }
    const QUrl url = substituteEndpoint(m_config.endpoint, m_config.installedVersion);
    net::RequestOptions options;
    options.timeoutMs = m_config.manifestTimeoutMs;
    options.maxBodyBytes = MAX_MANIFEST_BYTES;
    m_http.get(
        url,
        [this, installed = *installed, onDone = std::move(onDone)](const net::HttpResponse& response) {
            if (!response.ok()) {
                onDone(base::fail(QString::fromLatin1(ERROR_NO_RELEASE) + QStringLiteral(": ") +
                                  response.error));
                return;
            }
            auto parsed = parseManifest(response.body, m_config.targets);
            if (!parsed) {
                onDone(base::fail(parsed.error()));
                return;
            }
            Release& release = *parsed;
            // Only a strictly newer release is reported: manifest 1.2.0 against installed 1.2.0
            // gives an empty optional, while 1.2.0 against 1.2.0-rc.1 gives the release.
            if (release.version > installed)
                onDone(std::optional<Release>(std::move(release)));
            else
                onDone(std::optional<Release>());
        },
        options);
}

void UpdateService::downloadVerified(const Release& release, const QString& destination,
                                     std::function<void(InstallerResult)> onDone)
{
    if (release.url.scheme().toLower() != QLatin1String("https")) {
        onDone(base::fail(QStringLiteral("the installer address is not https")));
        return;
    }
    // A signature that could never pass is refused before anything is downloaded.
    const auto check = signatureCheck(release.signatureFile);
    if (!check) {
        onDone(base::fail(check.error()));
        return;
    }
    net::RequestOptions options;
    options.timeoutMs = m_config.downloadTimeoutMs;
    options.stallTimeoutMs = m_config.downloadStallTimeoutMs;
    options.maxBodyBytes = m_config.maxInstallerBytes;
    // A prehashed signature signs the file's hash: computed as the body arrives, so the file is
    // not read a second time.
    std::shared_ptr<PrehashStream> hash;
    net::BodyObserver onBody;
    // The hash is shared by the body observer and the completion handler; it stays null when the
    // signature is not prehashed, so verify then gets no prehash.
    if (check->second.prehashed) {
        hash = std::make_shared<PrehashStream>();
        onBody = [hash](QByteArrayView part) { hash->add(part); };
    }
    m_http.download(
        release.url, destination,
        [this, hash, signature = release.signatureFile,
         onDone = std::move(onDone)](net::DownloadResponse response) {
            // A status of 0 skips this branch and falls to the general failure below; any other
            // non-2xx status is reported with its number.
            if (response.status != 0 && !isSuccess(response.status)) {
                onDone(base::fail(QString::fromLatin1(ERROR_DOWNLOAD_STATUS) +
                                  QString::number(response.status)));
                return;
            }
            if (!response.ok()) {
                onDone(base::fail(QStringLiteral("the download failed: ") + response.error));
                return;
            }
            std::optional<Prehash> prehash;
            // finish runs once, after the whole body has passed through add.
            if (hash) prehash = hash->finish();
            // response.file is only dereferenced after ok(); verify keeps the file only if
            // verification passes.
            onDone(verify(std::move(*response.file), signature, prehash));
        },
        options, std::move(onBody));
}

base::Result<std::pair<MinisignPublicKey, MinisignSignature>>
UpdateService::signatureCheck(const QByteArray& signatureFile) const
{
    // The key is parsed afresh from the configured text on every call.
    auto key = parsePublicKey(m_config.publicKey);
    if (!key) return base::fail(QStringLiteral("the public key is unusable: ") + key.error());
    auto signature = parseSignature(signatureFile);
    if (!signature) return base::fail(QStringLiteral("the signature is unusable: ") + signature.error());
    return std::pair{std::move(*key), std::move(*signature)};
}

UpdateService::InstallerResult UpdateService::verify(net::PartialFile file,
                                                     const QByteArray& signatureFile) const
{
    // The public overload passes no prehash.
    return verify(std::move(file), signatureFile, std::nullopt);
}

UpdateService::InstallerResult UpdateService::verify(net::PartialFile file, const QByteArray& signatureFile,
                                                     const std::optional<Prehash>& prehash) const
{
    // On every failure below `file` goes, and the downloaded file with it.
    const auto check = signatureCheck(signatureFile);
    if (!check) return base::fail(check.error());
    const auto& [key, signature] = *check;
    if (auto verified = verifyFileSignature(file.file(), key, signature, prehash); !verified)
        return base::fail(QStringLiteral("the signature check failed: ") + verified.error());
    return VerifiedInstaller(std::move(file));
}

} // namespace host::update

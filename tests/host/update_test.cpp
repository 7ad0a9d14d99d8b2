// The updater service: versions, minisign verification, the manifest, the HTTPS fetch and
// download against a loopback release server, and replacing the installed program.
#include "host/update/Install.h"
#include "host/update/Minisign.h"
#include "host/update/ReleaseManifest.h"
#include "host/update/SemVer.h"
#include "host/update/UpdateService.h"

#include "UpdateTestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace host::update;

namespace {

// Runs the check in three stages, key parse, signature parse and verification, and returns the
// first error text or nullopt when all pass, so cases can match on the message.
std::optional<QString> verifyWith(const QByteArray& data, const QByteArray& publicKey,
                                  const QByteArray& signature)
{
    const auto key = parsePublicKey(publicKey);
    if (!key) return key.error();
    const auto sig = parseSignature(signature);
    if (!sig) return sig.error();
    const base::Result<void> verified = verifySignature(data, *key, *sig);
    if (!verified) return verified.error();
    return std::nullopt;
}

// Gives empty bytes when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// `bytes` in a file beside `destination`, as a download leaves it.
net::PartialFile partialFile(const QString& destination, const QByteArray& bytes)
{
    // EXPECT, not ASSERT, is used here because gtest's ASSERT macros only work in functions
    // returning void.
    auto made = net::PartialFile::create(destination);
    EXPECT_TRUE(made.ok()) << made.error().toStdString();
    net::PartialFile file = std::move(*made);
    EXPECT_EQ(file.file().write(bytes), bytes.size());
    // Flushed so the bytes are in the file before it is read back for verification.
    EXPECT_TRUE(file.file().flush());
    return file;
}

QStringList filesIn(const QString& dir)
{
    // Hidden and system entries are listed too, so a leftover temporary file of any name fails the
    // checks that expect an empty directory.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Replaces the line `index` of a signature file.
QByteArray withLine(const QByteArray& file, int index, const QByteArray& line)
{
    QList<QByteArray> lines = file.split('\n');
    lines[index] = line;
    return lines.join('\n');
}

} // namespace

TEST(SemVer, ParsesAndOrdersAsSemanticVersioningSays)
{
    struct Case
    {
        const char* older;
        const char* newer;
    };
    // Each pair follows semantic-versioning precedence. Numbers compare as numbers, so 1.9 < 1.10
    // and beta.2 < beta.11. A pre-release is below its release, a numeric identifier is below an
    // alphanumeric one, and more identifiers beat a shorter prefix (beta < beta.1). A leading v is
    // accepted.
    for (const Case& c :
         {Case{"1.1.0", "1.2.0"}, Case{"1.1.0", "1.1.1"}, Case{"1.9.0", "1.10.0"}, Case{"1.1.0", "2.0.0"},
          Case{"1.2.0-beta.1", "1.2.0"}, Case{"1.2.0-alpha", "1.2.0-beta"},
          Case{"1.2.0-beta.2", "1.2.0-beta.11"}, Case{"1.2.0-1", "1.2.0-alpha"},
          Case{"1.2.0-beta", "1.2.0-beta.1"}, Case{"1.1.0", "v1.1.1"}}) {
        const auto a = SemVer::parse(QString::fromLatin1(c.older));
        const auto b = SemVer::parse(QString::fromLatin1(c.newer));
        ASSERT_TRUE(a && b) << c.older << " " << c.newer;
        EXPECT_TRUE(*a < *b) << c.older << " < " << c.newer;
        EXPECT_TRUE(*b > *a);
    }
    // Build metadata after + does not take part in equality.
    EXPECT_TRUE(*SemVer::parse("1.1.0") == *SemVer::parse("1.1.0+build.7"));
    // A pre-release prints back exactly as it was parsed.
    EXPECT_EQ(SemVer::parse("1.2.3-rc.1")->toString(), "1.2.3-rc.1");
    // Refused: missing or extra parts, leading zeros in numbers or numeric pre-release
    // identifiers, an empty pre-release, surrounding spaces, a negative part, and a part too large
    // for its integer.
    for (const char* bad : {"", "1", "1.1", "1.1.0.0", "01.1.0", "1.1.0-", "1.1.0-01", "a.b.c", " 1.1.0",
                            "1.1.0 ", "1.1.-1", "99999999999999999999.0.0"})
        EXPECT_FALSE(SemVer::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Minisign, VerifiesPrehashedAndLegacySignaturesInEveryKeyForm)
{
    TestSigningKey key;
    const QByteArray build = "#!/bin/sh\necho new\n";
    // A prehashed signature (ED) signs a BLAKE2b hash of the data; a legacy one (Ed) signs the
    // data itself. Both must verify.
    for (bool prehashed : {true, false}) {
        const QByteArray signature = key.sign(build, prehashed);
        // The same key is given as bare Base64, as a whole public-key file with its comment line,
        // and as the key line alone.
        for (const QByteArray& publicKey : {key.publicKeyBase64(), key.publicKeyFile(), key.keyLine()})
            EXPECT_EQ(verifyWith(build, publicKey, signature), std::nullopt) << prehashed;
    }
    const auto parsed = parsePublicKey(key.publicKeyBase64());
    // The key id read from the parsed key prints as the hex the signing key reports.
    EXPECT_EQ(keyIdText(parsed->keyId), QString::fromLatin1(key.keyIdHex()));
    EXPECT_EQ(key.publicKeyBase64().size(), 152);
}

TEST(Minisign, RefusesEveryAlteredOrMalformedSignature)
{
    TestSigningKey key, other;
    const QByteArray build = "the new build";
    const QByteArray good = key.sign(build);
    const QList<QByteArray> lines = good.split('\n');
    // The decoded signature line: two algorithm bytes, an eight-byte key id and a 64-byte
    // signature, 74 bytes in all.
    const QByteArray sigRaw = QByteArray::fromBase64(lines[1]);

    struct Case
    {
        const char* what;
        QByteArray data;
        QByteArray signature;
        const char* reason;
    };
    // Each case alters one part and expects its own error text. For example, replacing the two
    // algorithm bytes with XX gives "neither ED nor Ed", and 40 of the 74 bytes give "bytes
    // instead of 74".
    const Case cases[] = {
        {"another key", build, other.sign(build), "not with the trusted key"},
        {"altered file", build + "!", good, "does not match the file"},
        {"altered trusted comment", build, withLine(good, 2, "trusted comment: timestamp:1\tfile:evil"),
         "trusted comment"},
        {"truncated signature", build, withLine(good, 1, sigRaw.left(40).toBase64()), "bytes instead of 74"},
        {"oversized signature", build, withLine(good, 1, (sigRaw + sigRaw).toBase64()),
         "bytes instead of 74"},
        {"unknown algorithm", build, withLine(good, 1, ("XX" + sigRaw.mid(2)).toBase64()),
         "neither ED nor Ed"},
        {"signature not Base64", build, withLine(good, 1, "@@@@"), "not valid Base64"},
        {"global signature cut", build, withLine(good, 3, lines[3].left(20)), "global signature"},
        {"missing trusted comment", build, withLine(good, 2, "comment: x"), "no trusted comment"},
        {"three lines", build, lines.mid(0, 3).join('\n'), "four lines"},
        {"huge file", build, good + QByteArray(64 * 1024, 'A'), "too long"},
        {"empty", build, QByteArray(), "four lines"},
    };
    for (const Case& c : cases) {
        const auto error = verifyWith(c.data, key.publicKeyBase64(), c.signature);
        ASSERT_TRUE(error.has_value()) << c.what;
        EXPECT_TRUE(error->contains(QString::fromLatin1(c.reason))) << c.what << ": " << error->toStdString();
    }
    // A key from the wrong family or of the wrong length is refused as well.
    for (const QByteArray& badKey :
         {QByteArray("untrusted comment: x\nAAAA\n"), QByteArray("not a key"),
          ("XX" + QByteArray::fromBase64(key.keyLine()).mid(2)).toBase64(), QByteArray(8000, 'A')})
        EXPECT_FALSE(parsePublicKey(badKey).ok()) << badKey.left(40).toStdString();
}

TEST(Minisign, TheRealMinisignProgramAndTheReleaseScriptAreUnderstood)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pub = dir.filePath("k.pub"), sec = dir.filePath("k.key"), build = dir.filePath("vellora");
    QProcess keygen;
    // -G makes a key pair, -W leaves the secret key without a password, and -p and -s name the
    // output files. A start failure means the program is absent, and the test is skipped.
    keygen.start("minisign", {"-G", "-W", "-p", pub, "-s", sec});
    if (!keygen.waitForStarted(10000))
        GTEST_SKIP() << "minisign is not installed (scripts/setup installs it)";
    ASSERT_TRUE(keygen.waitForFinished(30000) && keygen.exitCode() == 0)
        << keygen.readAllStandardError().data();
    ASSERT_TRUE(writeFile(build, "#!/bin/sh\necho 1.2.0\n"));

    QProcess sign;
    // The release script signs the build and writes latest.json into the same directory, which is
    // read next.
    sign.start(QStringLiteral(VELLORA_SOURCE_DIR "/scripts/release-sign"),
               {"--key", sec, "--password-less", "--version", "1.2.0", "--url",
                "https://127.0.0.1:9/projects/vellora/app/vellora-1.2.0", "--notes", "Faster globe.", build});
    ASSERT_TRUE(sign.waitForFinished(30000) && sign.exitCode() == 0) << sign.readAllStandardError().data();

    // platformTargets names this build's targets, so the manifest must carry an entry for one of
    // them.
    const auto parsed = parseManifest(readAll(dir.filePath("latest.json")), platformTargets());
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const Release& release = *parsed;
    EXPECT_EQ(release.version.toString(), "1.2.0");
    EXPECT_TRUE(release.pubDate.has_value());

    UpdateConfig config;
    // The whole public-key file is Base64-encoded here, and verify must accept that form.
    config.publicKey = readAll(pub).toBase64(); // as the build option holds it
    UpdateService service(config);
    // verify checks a PartialFile that holds the download; appending one byte must make it fail.
    const auto verified = service.verify(partialFile(build, readAll(build)), release.signatureFile);
    EXPECT_TRUE(verified.ok()) << verified.error().toStdString();
    EXPECT_FALSE(service.verify(partialFile(build, readAll(build) + "x"), release.signatureFile).ok());

    // The legacy format of the same program.
    QProcess legacy;
    // -S signs, -l chooses the legacy format, -m names the file and -x the signature output.
    legacy.start("minisign", {"-S", "-l", "-s", sec, "-m", build, "-x", dir.filePath("legacy.minisig")});
    ASSERT_TRUE(legacy.waitForFinished(30000) && legacy.exitCode() == 0)
        << legacy.readAllStandardError().data();
    EXPECT_EQ(verifyWith(readAll(build), readAll(pub), readAll(dir.filePath("legacy.minisig"))),
              std::nullopt);
    const QByteArray legacySignature = readAll(dir.filePath("legacy.minisig"));
    // UpdateService accepts the legacy signature as well, and refuses it for altered bytes.
    EXPECT_TRUE(service.verify(partialFile(build, readAll(build)), legacySignature).ok());
    EXPECT_FALSE(service.verify(partialFile(build, readAll(build) + "x"), legacySignature).ok());
}

// A file is verified as it was written: a prehashed signature from a hash computed a part at a
// time, a legacy one from the file itself, an empty file too.
TEST(Minisign, FilesVerifyAsTheirBytesDo)
{
    TestSigningKey key;
    const auto publicKey = *parsePublicKey(key.publicKeyBase64());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray large;
    // Just over 3 MiB, at an uneven size, so a file read a part at a time ends on a short part.
    for (int i = 0; large.size() < 3 * 1024 * 1024 + 17; ++i)
        large += QByteArray::number(i) + '\n';
    for (const QByteArray& data : {QByteArray(), QByteArray("#!/bin/sh\necho new\n"), large}) {
        for (bool prehashed : {true, false}) {
            SCOPED_TRACE(std::to_string(data.size()) + (prehashed ? " prehashed" : " legacy"));
            // The signature is parsed once and reused for the whole file, for the hash and for the
            // altered copy.
            const auto signature = *parseSignature(key.sign(data, prehashed));
            net::PartialFile file = partialFile(dir.filePath("vellora"), data);
            EXPECT_TRUE(verifyFileSignature(file.file(), publicKey, signature).ok());
            // The data is hashed in 100000-byte slices. The finished hash passed to
            // verifyFileSignature stands for the file's content in place of hashing it again.
            PrehashStream stream;
            for (qsizetype at = 0; at < data.size(); at += 100000)
                stream.add(QByteArrayView(data).sliced(at, std::min<qsizetype>(100000, data.size() - at)));
            const Prehash hash = stream.finish();
            EXPECT_TRUE(verifyFileSignature(file.file(), publicKey, signature, hash).ok());

            // One extra byte in the file must fail verification.
            net::PartialFile altered = partialFile(dir.filePath("vellora"), data + "!");
            EXPECT_FALSE(verifyFileSignature(altered.file(), publicKey, signature).ok());
            // Only the prehashed form is given a wrong hash with the unchanged file. Its failure
            // shows the supplied hash is the one checked.
            if (prehashed) {
                PrehashStream other;
                other.add("!");
                EXPECT_FALSE(verifyFileSignature(file.file(), publicKey, signature, other.finish()).ok());
            }
        }
    }
}

TEST(ReleaseManifest, ReadsEntriesAndNamesEveryFault)
{
    TestSigningKey key;
    const QByteArray sig = key.sign("x").toBase64();
    // The target list the manifest is searched for.
    const QStringList linux{"linux-x86_64"};
    const QByteArray good = UpdateTestEnv::manifest("1.2.0", QUrl("https://example.org/v"), key.sign("x"));
    const auto release = parseManifest(good, linux);
    ASSERT_TRUE(release.ok());
    EXPECT_EQ(release->url, QUrl("https://example.org/v"));
    // The manifest carries the signature file Base64-encoded; signatureFile holds it decoded.
    EXPECT_EQ(release->signatureFile, key.sign("x"));

    // One platform at the top level; the Windows build prefers its installer kind.
    const QByteArray top =
        R"({"version":"1.2.0","url":"https://example.org/t","signature":")" + sig + R"("})";
    EXPECT_EQ(parseManifest(top, linux)->url, QUrl("https://example.org/t"));
    // Both Windows entries are present, so the order of the targets passed decides: the installer
    // kind, listed first, wins.
    const QByteArray windows =
        R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://e.org/a","signature":")" + sig +
        R"("},"windows-x86_64-nsis":{"url":"https://e.org/b","signature":")" + sig + R"("}}})";
    EXPECT_EQ(parseManifest(windows, {"windows-x86_64-nsis", "windows-x86_64"})->url,
              QUrl("https://e.org/b"));

    struct Case
    {
        QByteArray body;
        QString error; // the start of the error text
    };
    const QString noRelease = QString::fromLatin1(ERROR_NO_RELEASE);
    // Anything that is not an object with a valid version string gives ERROR_NO_RELEASE. The
    // remaining cases are a missing url, a missing or empty signature, an unreadable pub_date, no
    // entry for the target, an undecodable signature, an http url and an oversized signature.
    const Case cases[] = {
        {"", noRelease},
        {"<html>", noRelease},
        {"[1,2]", noRelease},
        {R"({"notes":"x"})", noRelease},
        {R"({"version":1.2})", noRelease},
        {R"({"version":"next"})", noRelease},
        {R"({"version":"1.2.0","platforms":[]})", noRelease},
        {R"({"version":"1.2.0","signature":")" + sig + R"("})", ERROR_NO_URL},
        {R"({"version":"1.2.0","url":"https://e.org/a"})", ERROR_NO_SIGNATURE},
        {R"({"version":"1.2.0","url":"https://e.org/a","signature":""})", ERROR_NO_SIGNATURE},
        {R"({"version":"1.2.0","pub_date":"yesterday","url":"https://e.org/a","signature":")" + sig + R"("})",
         "invalid value for `pub_date`: yesterday"},
        {R"({"version":"1.2.0","pub_date":17,"url":"https://e.org/a","signature":")" + sig + R"("})",
         "invalid value for `pub_date`: 17"},
        {R"({"version":"1.2.0","platforms":{"darwin-aarch64":{"url":"https://e.org/a","signature":")" + sig +
             R"("}}})",
         "the platform `linux-x86_64` was not found in the response `platforms` object"},
        {R"({"version":"1.2.0","url":"https://e.org/a","signature":"not base64!"})",
         "the signature could not be decoded"},
        {R"({"version":"1.2.0","url":"http://e.org/a","signature":")" + sig + R"("})", "the `url` field"},
        {R"({"version":"1.2.0","url":"https://e.org/a","signature":")" + QByteArray(40000, 'A') + R"("})",
         "the `signature` field of the updater response is too long"},
    };
    // Only the start of each error text is compared.
    for (const Case& c : cases) {
        const auto parsed = parseManifest(c.body, linux);
        ASSERT_FALSE(parsed.ok()) << c.body.left(80).toStdString();
        EXPECT_TRUE(parsed.error().startsWith(c.error))
            << c.body.left(80).toStdString() << " -> " << parsed.error().toStdString();
    }
}

class UpdateServiceTest : public ::testing::Test
{
  protected:
    // The environment serves releases over HTTPS on loopback and needs openssl to make its
    // certificate.
    void SetUp() override { ASSERT_TRUE(env.start()) << "openssl could not make a test certificate"; }

    // Runs one check and waits up to 10 s for its callback. A missing answer becomes the failure
    // "no answer", so the caller's assertions still run.
    UpdateService::CheckResult check(UpdateConfig config)
    {
        UpdateService service(std::move(config));
        std::optional<UpdateService::CheckResult> result;
        service.check([&](const UpdateService::CheckResult& r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
        return result.value_or(base::fail(QStringLiteral("no answer")));
    }

    // The release offered by the server, downloaded beside `destination` and verified.
    UpdateService::InstallerResult download(qint64 maxBytes = MAX_INSTALLER_BYTES)
    {
        UpdateConfig config = env.config();
        config.maxInstallerBytes = maxBytes;
        UpdateService service(config);
        std::optional<Release> release;
        bool checked = false;
        service.check([&](const UpdateService::CheckResult& r) {
            checked = true;
            if (r) release = *r;
        });
        EXPECT_TRUE(waitUntil([&] { return checked; }, 10000));
        if (!release) return base::fail(QStringLiteral("nothing offered"));
        std::optional<UpdateService::InstallerResult> result;
        service.downloadVerified(*release, destination,
                                 [&](UpdateService::InstallerResult r) { result = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
        if (!result) return base::fail(QStringLiteral("no answer"));
        return std::move(*result);
    }

    // The error text of a failed download.
    static QString errorOf(const UpdateService::InstallerResult& r) { return r.error(); }

    UpdateTestEnv env;
    // The bytes served as the new program.
    const QByteArray build = "#!/bin/sh\necho 1.2.0\n";
    // A fresh directory per test, so the leftover checks see only this test's files.
    QTemporaryDir dir;
    const QString destination = dir.filePath("vellora");
};

TEST_F(UpdateServiceTest, OffersOnlyANewerRelease)
{
    // 1.2.0 is above the running version, so it is offered, and the first request must be for
    // MANIFEST_PATH.
    env.offer("1.2.0", build);
    auto result = check(env.config());
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->version.toString(), "1.2.0");
    EXPECT_EQ(env.server.requests().value(0).path, MANIFEST_PATH);

    // Equal, older and pre-release versions of the running one give an empty result, not an error.
    for (const char* same : {"1.1.0", "1.0.9", "1.1.0-rc.1"}) {
        env.offer(same, build);
        result = check(env.config());
        ASSERT_TRUE(result.ok()) << same;
        EXPECT_FALSE(result->has_value()) << same;
    }
}

TEST_F(UpdateServiceTest, CheckErrorsAreTheUpdatersTexts)
{
    env.offer("1.2.0", build);
    // Each config differs from the working one in one way.
    UpdateConfig noEndpoint = env.config();
    noEndpoint.endpoint = QUrl();
    UpdateConfig plainHttp = env.config();
    plainHttp.endpoint.setScheme("http");
    UpdateConfig unreachable = env.config();
    // Nothing listens on port 1, so the connection fails and the error only starts with
    // ERROR_NO_RELEASE.
    unreachable.endpoint.setPort(1);
    UpdateConfig missing = env.config();
    missing.endpoint.setPath("/nothing.json");

    struct Case
    {
        const char* what;
        UpdateConfig config;
        QString error;
    };
    for (const Case& c : {Case{"no endpoint", noEndpoint, ERROR_NO_ENDPOINTS},
                          Case{"http endpoint", plainHttp, ERROR_INSECURE_ENDPOINT},
                          Case{"unreachable", unreachable, QString(ERROR_NO_RELEASE) + ": "},
                          Case{"not found", missing, QString(ERROR_NO_RELEASE) + ": HTTP 404"}}) {
        const auto result = check(c.config);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_TRUE(result.error().startsWith(c.error)) << c.what << ": " << result.error().toStdString();
    }
    // The insecure endpoint is refused before anything is sent.
    EXPECT_TRUE(env.server.requests().isEmpty() ||
                env.server.requests().constLast().path == QStringLiteral("/nothing.json"));

    // A redirect of the manifest to plain http is refused.
    env.server.answer(MANIFEST_PATH, FakeServices::Reply::redirect("http://127.0.0.1:1/latest.json"));
    const auto redirected = check(env.config());
    ASSERT_FALSE(redirected.ok());
    EXPECT_TRUE(redirected.error().contains("insecure")) << redirected.error().toStdString();
}

TEST_F(UpdateServiceTest, DownloadsAndVerifiesTheInstaller)
{
    for (bool prehashed : {true, false}) {
        SCOPED_TRACE(prehashed ? "prehashed" : "legacy");
        // The same build is served signed in each form in turn.
        env.server.answer(MANIFEST_PATH, FakeServices::Reply::json(UpdateTestEnv::manifest(
                                             "1.2.0", env.url(BUILD_PATH), env.key.sign(build, prehashed))));
        env.server.answer(BUILD_PATH, FakeServices::Reply::json(build));
        auto result = download();
        ASSERT_TRUE(result.ok()) << errorOf(result).toStdString();
        const VerifiedInstaller& installer = *result;
        EXPECT_EQ(readAll(installer.path()), build);
        EXPECT_EQ(installer.destination(), destination);
        EXPECT_EQ(QFileInfo(installer.path()).absolutePath(), dir.path()) << "beside its destination";
        // Replacing the result destroys the VerifiedInstaller, and its file must go with it
        // because it was never installed.
        result = base::fail(QString());
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << "an installer not put in place is removed";
    }
}

TEST_F(UpdateServiceTest, RefusesEveryBadDownload)
{
    TestSigningKey other;
    struct Case
    {
        const char* what;
        std::function<void()> serve;
        qint64 maxBytes;
        QString error;
    };
    // Each case resets the server, sets its answers and expects an error starting with the given
    // text. For "oversized", the 21-byte build exceeds a limit of 8.
    const Case cases[] = {
        {"signed by another key", [&] { env.offer("1.2.0", build, other); }, MAX_INSTALLER_BYTES,
         "the signature check failed: the signature was made with key"},
        {"altered in transit",
         [&] {
             env.offer("1.2.0", build);
             env.server.answer(BUILD_PATH, FakeServices::Reply::json(build + "rm -rf ~\n"));
         },
         MAX_INSTALLER_BYTES, "the signature check failed: the signature does not match the file"},
        {"not found",
         [&] {
             env.offer("1.2.0", build);
             env.server.answer(BUILD_PATH, FakeServices::Reply::error(404));
         },
         MAX_INSTALLER_BYTES, QString(ERROR_DOWNLOAD_STATUS) + "404"},
        {"server error",
         [&] {
             env.offer("1.2.0", build);
             env.server.answer(BUILD_PATH, FakeServices::Reply::error(503));
         },
         MAX_INSTALLER_BYTES, QString(ERROR_DOWNLOAD_STATUS) + "503"},
        {"oversized", [&] { env.offer("1.2.0", build); }, 8,
         "the download failed: response larger than 8 bytes"},
        {"redirected to http",
         [&] {
             env.offer("1.2.0", build);
             env.server.answer(BUILD_PATH, FakeServices::Reply::redirect("http://127.0.0.1:1/build"));
         },
         MAX_INSTALLER_BYTES, "the download failed: refused a redirect from https to an insecure address"},
        {"interrupted",
         [&] {
             env.offer("1.2.0", build);
             auto reply = FakeServices::Reply::json(build);
             reply.interrupted = true;
             env.server.answer(BUILD_PATH, reply);
         },
         MAX_INSTALLER_BYTES, "the download failed: "},
        {"bad signature file",
         [&] {
             env.server.answer(MANIFEST_PATH,
                               FakeServices::Reply::json(UpdateTestEnv::manifest(
                                   "1.2.0", env.url(BUILD_PATH), "untrusted comment: x\nAAAA\n")));
             env.server.answer(BUILD_PATH, FakeServices::Reply::json(build));
         },
         MAX_INSTALLER_BYTES, "the signature is unusable: "},
    };
    for (const Case& c : cases) {
        // Clears the answers and requests of the previous case.
        env.server.reset();
        c.serve();
        const QString error = errorOf(download(c.maxBytes));
        EXPECT_TRUE(error.startsWith(c.error)) << c.what << ": " << error.toStdString();
        // No partial or refused download may stay beside the destination.
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << c.what << ": nothing of it is left";
    }
}

TEST(Install, ReplacesTheProgramInOneStepAndKeepsItExecutable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("vellora");
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\necho 1.1.0\n"));
    // An owner-only executable in a temporary directory counts as a file the user may replace.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(installKindOf(program), InstallKind::UserFile);

    TestSigningKey key;
    UpdateConfig config;
    config.publicKey = key.publicKeyBase64();
    const QByteArray next = "#!/bin/sh\necho 1.2.0\n";
    // Writes `next` beside the given destination, signs it and returns the installer verified for
    // that destination.
    const auto verifiedFor = [&](const QString& destination) {
        auto verified = UpdateService(config).verify(partialFile(destination, next), key.sign(next));
        EXPECT_TRUE(verified.ok());
        return std::move(*verified);
    };
    // The destination is the canonical path, so the installer is made beside the real file even
    // when the program is reached through a link.
    EXPECT_EQ(installerDestination(program), QFileInfo(program).canonicalFilePath());
    EXPECT_TRUE(replaceExecutable(program, verifiedFor(installerDestination(program))).ok());
    EXPECT_EQ(readAll(program), next);
    // The replaced program keeps its executable bit.
    EXPECT_TRUE(QFile::permissions(program) & QFile::ExeOwner);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"vellora"}); // nothing left over

    // A destination that does not exist is refused and not created.
    EXPECT_FALSE(replaceExecutable(dir.filePath("missing"), verifiedFor(dir.filePath("missing"))).ok());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
    // A file downloaded for another program is not put in place of this one.
    const QString other = dir.filePath("other");
    ASSERT_TRUE(writeFile(other, "#!/bin/sh\n"));
    // An installer verified for another destination is refused. That file stays untouched, and the
    // installer itself is removed.
    EXPECT_FALSE(replaceExecutable(program, verifiedFor(other)).ok());
    EXPECT_EQ(readAll(other), "#!/bin/sh\n");
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"other", "vellora"}));
}

TEST(Install, ProgramsOfThePackageManagerAreLeftToIt)
{
    // System directories and package stores count as managed by the package manager.
    for (const char* path : {"/usr/bin/vellora", "/usr/lib/vellora/vellora", "/bin/vellora",
                             "/snap/bin/vellora", "/nix/store/abc-vellora/bin/vellora"})
        EXPECT_EQ(installKindOf(QString::fromLatin1(path)), InstallKind::PackageManaged) << path;
    // A file that does not exist cannot be replaced either.
    EXPECT_EQ(installKindOf(QDir::tempPath() + "/no-such-vellora"), InstallKind::PackageManaged);
}

TEST(UpdateConfig, EndpointVariablesAreReplaced)
{
    // The {{target}}, {{arch}} and {{current_version}} placeholders are replaced; this test
    // expects linux and x86_64.
    const QUrl url = substituteEndpoint(
        QUrl("https://example.org/app/{{target}}-{{arch}}/{{current_version}}/latest.json"), "1.1.0");
    EXPECT_EQ(url.toString(), "https://example.org/app/linux-x86_64/1.1.0/latest.json");
    // An address without placeholders is returned unchanged.
    EXPECT_EQ(
        substituteEndpoint(QUrl("https://example.org/projects/vellora/app/latest.json"), "1.1.0").toString(),
        "https://example.org/projects/vellora/app/latest.json");
}

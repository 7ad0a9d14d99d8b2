// The updater feature as the user meets it: real message boxes, a loopback HTTPS release server,
// a throwaway signing key and a program installed in a temporary folder.
#include "app/updater/Updater.h"
#include "ui/Shell.h"

#include "UpdateTestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so comparing a marker that was never
// written against an expected text fails as a mismatch rather than an error.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only visible boxes count, so a box already closed with done() but not yet deleted does not
// appear in the list.
QList<QMessageBox*> openDialogs()
{
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    return boxes;
}

// Waits for the one open dialog.
QMessageBox* dialog(int timeoutMs = 10000)
{
    // The result of the wait is ignored. A timeout and a second open box both give null, so a
    // caller's ASSERT_NE catches a missing dialog and an extra one alike.
    waitUntil([] { return !openDialogs().isEmpty(); }, timeoutMs);
    const auto boxes = openDialogs();
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

// Matches the button text exactly and clicks the first match. If no button matches, it records a
// non-fatal failure and the box stays open for TearDown to close.
void press(QMessageBox* box, const QString& label)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == label) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << label.toStdString();
}

void closeAllDialogs()
{
    // done(0) hides each box. Sending posted DeferredDelete events then runs any pending
    // deletions, so boxes closed here are gone before the next case or test counts dialogs.
    for (QMessageBox* box : openDialogs())
        box->done(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test gets a fresh environment with its HTTPS release server and signing key, plus a
// temporary folder holding a shell script that stands as the installed program.
class UpdaterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.start()) << "openssl could not make a test certificate";
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("vellora");
        marker = dir.filePath("started");
        // Both scripts write their own version into the marker file when run. After a restart, the
        // marker therefore tells which program was started: "1.1.0\n" for the old one, "1.2.0\n"
        // for the new.
        installed = "#!/bin/sh\necho 1.1.0 > '" + marker.toUtf8() + "'\n";
        next = "#!/bin/sh\necho 1.2.0 > '" + marker.toUtf8() + "'\n";
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(installed) == installed.size());
        f.close();
        // The program is owner-executable from the start. The install test checks that the
        // replaced file keeps ExeOwner, because the restart runs it as a program.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Closing any dialog a test left open keeps it out of the next test's openDialogs() count.
    void TearDown() override { closeAllDialogs(); }

    QStringList filesBesideProgram() const
    {
        // Hidden and System entries are listed too, so a leftover partial download named as a
        // dot-file would still show beside the program.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Error lines are collected in errors and quit requests are only counted, so the test process
    // keeps running. MessageBoxDialogs makes the updater show real boxes.
    std::unique_ptr<app::Updater> makeUpdater(host::update::UpdateConfig config)
    {
        app::UpdaterProcess process;
        process.executablePath = program;
        process.errorOutput = [this](const QString& line) { errors << line; };
        process.quit = [this] { ++quits; };
        return std::make_unique<app::Updater>(std::move(config), std::make_unique<app::MessageBoxDialogs>(),
                                              process, i18n);
    }
    std::unique_ptr<app::Updater> makeUpdater() { return makeUpdater(env.config()); }

    UpdateTestEnv env;
    ui::I18n i18n;
    QTemporaryDir dir;
    QString program, marker;
    QByteArray installed, next;
    QStringList errors;
    int quits = 0;
};

// The offered version equals the installed 1.1.0, so the start check must stay silent and only the
// manual check reports.
TEST_F(UpdaterTest, NoNewerReleaseIsSaidOnlyWhenAsked)
{
    env.offer("1.1.0", next);
    auto updater = makeUpdater();
    updater->checkAtStart();
    ASSERT_TRUE(waitUntil([&] { return env.server.requests().size() == 1; }));
    // Once the manifest was requested, a short wait gives any wrongly shown dialog time to appear
    // before its absence is checked.
    waitFor(300);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    bool done = false;
    // The callback has run by the time the result dialog is up, as the check of done just below
    // shows.
    updater->checkUpdateManual([&] { done = true; });
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(done);
    EXPECT_EQ(box->windowTitle(), "Check for updates");
    EXPECT_EQ(box->text(), "You have the latest version (1.1.0).");
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST_F(UpdaterTest, ANewerReleaseIsOfferedAndLaterChangesNothing)
{
    env.offer("1.2.0", next);
    auto updater = makeUpdater();
    // The same offer is checked twice: once at start, once by hand. Both paths must show the
    // identical two-button dialog, and Later must leave no box.
    for (bool manual : {false, true}) {
        if (manual)
            updater->checkUpdateManual({});
        else
            updater->checkAtStart();
        QMessageBox* box = dialog();
        ASSERT_NE(box, nullptr) << manual;
        EXPECT_EQ(box->windowTitle(), "Update available");
        EXPECT_EQ(box->text(), "Vellora 1.2.0 is available.\nYou have 1.1.0.");
        QStringList labels;
        for (QAbstractButton* b : box->buttons())
            labels << b->text();
        EXPECT_EQ(labels.size(), 2);
        EXPECT_TRUE(labels.contains("Update & restart") && labels.contains("Later"));
        press(box, "Later");
        waitFor(300);
        EXPECT_TRUE(openDialogs().isEmpty());
    }
    EXPECT_EQ(env.server.requests().size(), 2); // the two manifests, no download
    EXPECT_EQ(readAll(program), installed);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UpdaterTest, ConsentInstallsTheSignedBuildAndRestartsIt)
{
    env.offer("1.2.0", next);
    auto updater = makeUpdater();
    updater->checkAtStart();
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    press(box, "Update & restart");
    // A single quit means the updater finished installing and asked to exit. The collected errors
    // are printed if it never does.
    ASSERT_TRUE(waitUntil([&] { return quits == 1; }, 10000)) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(program), next);
    EXPECT_TRUE(QFile::permissions(program) & QFile::ExeOwner);
    // The restarted program is the new one (the shell creates the file before it writes it).
    EXPECT_TRUE(waitUntil([&] { return readAll(marker) == "1.2.0\n"; }, 10000)) << readAll(marker).data();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(UpdaterTest, ABuildSignedByAnotherKeyIsNeverInstalled)
{
    // The manifest is signed with a key other than the one the configuration trusts, so the
    // download must be rejected after consent.
    TestSigningKey other;
    env.offer("1.2.0", next, other);
    auto updater = makeUpdater();
    updater->checkUpdateManual({});
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    press(box, "Update & restart");
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 10000));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("update install failed: the signature check failed: "))
        << errors[0].toStdString();
    waitFor(200);
    EXPECT_TRUE(openDialogs().isEmpty()); // nothing is shown
    EXPECT_EQ(readAll(program), installed);
    EXPECT_EQ(filesBesideProgram(), QStringList{"vellora"}); // nothing of the download is left
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(QFile::exists(marker));

    // The application goes on: the next check asks again.
    updater->checkUpdateManual({});
    box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Update available");
}

TEST_F(UpdaterTest, AnInterruptedDownloadLeavesTheProgramAsItWas)
{
    env.offer("1.2.0", next);
    // Answering BUILD_PATH with an interrupted reply replaces only the build download. The
    // manifest stays valid, and the failure happens mid-transfer.
    auto reply = FakeServices::Reply::json(next);
    reply.interrupted = true;
    env.server.answer(BUILD_PATH, reply);
    auto updater = makeUpdater();
    updater->checkAtStart();
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    press(box, "Update & restart");
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }, 10000));
    EXPECT_TRUE(errors[0].startsWith("update install failed: the download failed: "))
        << errors[0].toStdString();
    EXPECT_EQ(readAll(program), installed);
    EXPECT_EQ(filesBesideProgram(), QStringList{"vellora"});
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdaterTest, FailedChecksAreShownWhenAskedAndOnlyLoggedAtStart)
{
    struct Case
    {
        const char* what;
        QByteArray manifest;
        QString error;
    };
    // sig is a valid signature of next, so each case below breaks exactly one field of the
    // manifest. At start the error is logged after "update check failed: ". By hand it is shown
    // after "Could not check for updates.\n".
    const QByteArray sig = env.key.sign(next).toBase64();
    const Case cases[] = {
        {"not json", "<html>", "Could not fetch a valid release JSON from the remote"},
        {"no url", R"({"version":"1.2.0","signature":")" + sig + R"("})",
         "the `url` field was not set on the updater response"},
        {"no signature", R"({"version":"1.2.0","url":"https://127.0.0.1:1/v"})",
         "the `signature` field was not set on the updater response"},
        {"bad date",
         R"({"version":"1.2.0","pub_date":"soon","url":"https://127.0.0.1:1/v","signature":")" + sig +
             R"("})",
         "invalid value for `pub_date`: soon"},
        {"no platform", R"({"version":"1.2.0","platforms":{}})", "the platform `linux-x86_64` was not found"},
        {"bad base64", R"({"version":"1.2.0","url":"https://127.0.0.1:1/v","signature":"%%%"})",
         "the signature could not be decoded"},
    };
    auto updater = makeUpdater();
    for (const Case& c : cases) {
        env.server.answer(MANIFEST_PATH, FakeServices::Reply::json(c.manifest));
        errors.clear();
        updater->checkAtStart();
        // At start the failure is only logged, so the test waits for an error line instead of a
        // dialog.
        ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); })) << c.what;
        EXPECT_TRUE(errors[0].startsWith("update check failed: " + c.error)) << errors[0].toStdString();
        EXPECT_TRUE(openDialogs().isEmpty()) << c.what;

        updater->checkUpdateManual({});
        QMessageBox* box = dialog();
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(box->windowTitle(), "Check for updates");
        EXPECT_TRUE(box->text().startsWith("Could not check for updates.\n" + c.error))
            << box->text().toStdString();
        // Closing the box before the next case keeps dialog() finding exactly one.
        closeAllDialogs();
    }
}

TEST_F(UpdaterTest, EndpointsThatCannotBeUsed)
{
    // There are three unusable endpoints: none at all, plain http, and loopback port 1, where the
    // test expects the fetch itself to fail.
    host::update::UpdateConfig none = env.config();
    none.endpoint = QUrl();
    host::update::UpdateConfig http = env.config();
    http.endpoint.setScheme("http");
    host::update::UpdateConfig down = env.config();
    down.endpoint.setPort(1);
    struct Case
    {
        host::update::UpdateConfig config;
        bool silentAtStart; // a build without an endpoint does not even try
        QString error;
    };
    for (const Case& c :
         {Case{none, true, "Updater does not have any endpoints set."},
          Case{http, false, "The configured updater endpoint must use a secure protocol like `https`."},
          Case{down, false, "Could not fetch a valid release JSON from the remote: "}}) {
        auto updater = makeUpdater(c.config);
        errors.clear();
        updater->checkAtStart();
        // A fixed wait is used because the silent case gives nothing to wait on.
        waitFor(300);
        EXPECT_TRUE(openDialogs().isEmpty());
        if (c.silentAtStart)
            EXPECT_TRUE(errors.isEmpty());
        else
            EXPECT_TRUE(!errors.isEmpty() && errors[0].startsWith("update check failed: " + c.error));
        updater->checkUpdateManual({});
        QMessageBox* box = dialog();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().startsWith("Could not check for updates.\n" + c.error))
            << box->text().toStdString();
        closeAllDialogs();
    }
}

// A program under /usr/bin is treated as belonging to a package manager. The offer is still shown,
// but consenting opens a second box with the package-manager text, and nothing is downloaded.
TEST_F(UpdaterTest, APackageManagersProgramIsLeftToThePackageManager)
{
    env.offer("1.2.0", next);
    app::UpdaterProcess process;
    process.executablePath = "/usr/bin/vellora";
    process.errorOutput = [this](const QString& line) { errors << line; };
    process.quit = [this] { ++quits; };
    app::Updater updater(env.config(), std::make_unique<app::MessageBoxDialogs>(), process, i18n);
    updater.checkAtStart();
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Update available"); // the new version is still told
    press(box, "Update & restart");
    // The first box must have closed before dialog() is called again, since two open boxes would
    // make it return null.
    waitFor(200);
    box = dialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), i18n.t("update_package_manager"));
    EXPECT_EQ(env.server.requests().size(), 1); // the manifest; nothing downloaded
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdaterTest, TheSettingsButtonShowsTheVersionAndADoublePressChecksOnce)
{
    env.offer("1.1.0", next);
    ui::StatusLine status{&i18n};
    QTemporaryDir storeDir;
    ui::Shell shell(i18n, status, false, ui::SettingsStore::openFile(storeDir.filePath("store.ini")));
    auto updater = makeUpdater();
    // wireUpdater connects the settings' check request and busy state to the updater, and fills in
    // the version hint read below.
    app::wireUpdater(shell, *updater);
    ui::UpdateSettings* settings = shell.updates();
    EXPECT_TRUE(settings->updateCheckOffered());
    EXPECT_TRUE(settings->appVersionHint().contains("1.1.0"));

    emit settings->updateCheckRequested();
    EXPECT_TRUE(settings->updateCheckBusy()); // the button is disabled
    // The second request arrives while the first check is busy and must not start another. A
    // single server request and a single dialog confirm it.
    emit settings->updateCheckRequested();
    QMessageBox* box = dialog();
    ASSERT_NE(box, nullptr);
    // The busy flag is cleared by the time the result dialog shows, so the button is usable again.
    EXPECT_FALSE(settings->updateCheckBusy());
    waitFor(200);
    EXPECT_EQ(env.server.requests().size(), 1);
    EXPECT_EQ(openDialogs().size(), 1);
}

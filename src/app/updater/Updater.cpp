/*
 * Runs update checks and installs. A check goes through the update service asynchronously, and a
 * release it finds is offered through the dialogs. Consent starts a verified download; on Windows
 * the installer is then run, and elsewhere the executable is replaced and started detached. The
 * process is then asked to quit. m_installRunning keeps installs from overlapping and is cleared
 * on each exit from the download callback. Errors from the automatic check and from the install go
 * to the process's error output; errors from the manual check go to a dialog.
 */
#include "app/updater/Updater.h"

#include "host/update/Install.h"
#include "ui/I18n.h"
#include "ui/Shell.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <cstdio>

namespace app {

using host::update::Release;
using host::update::UpdateService;

namespace {

const QString CHECK_TITLE = QStringLiteral("Check for updates");
const QString AVAILABLE_TITLE = QStringLiteral("Update available");

} // namespace

UpdaterProcess UpdaterProcess::current()
{
    UpdaterProcess process;
    process.executablePath = QCoreApplication::applicationFilePath();
    // mid(1) drops the program's own name, so the restarted program receives only the arguments
    // this one was given.
    process.arguments = QCoreApplication::arguments().mid(1);
    // Each line is flushed at once, so a message written just before quit still appears.
    process.errorOutput = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
        std::fflush(stderr);
    };
    process.quit = [] { QCoreApplication::quit(); };
    return process;
}

base::Result<std::unique_ptr<Updater>> Updater::forThisProgram(const QUrl& manifest, const ui::I18n& i18n)
{
    auto config = host::update::builtInConfig(manifest);
    // An unusable configuration stops construction: no Updater exists, and the caller receives the
    // service's message with a prefix.
    if (!config) return base::fail(QStringLiteral("invalid updater configuration: ") + config.error());
    return std::make_unique<Updater>(std::move(config).value(), std::make_unique<MessageBoxDialogs>(),
                                     UpdaterProcess::current(), i18n);
}

Updater::Updater(host::update::UpdateConfig config, std::unique_ptr<UpdateDialogs> dialogs,
                 UpdaterProcess process, const ui::I18n& i18n, QObject* parent)
    : QObject(parent), m_service(std::move(config)), m_dialogs(std::move(dialogs)),
      m_process(std::move(process)), m_i18n(i18n)
{
}

Updater::~Updater() = default;

void Updater::checkForUpdates(bool manual, std::function<void(const base::Result<void>& checked)> done)
{
    m_service.check([this, manual, done = std::move(done)](const UpdateService::CheckResult& result) {
        if (!result) {
            if (done) done(base::fail(result.error()));
            return;
        }
        // A successful check may hold no release, which means nothing newer is available.
        const std::optional<Release>& release = *result;
        if (release)
            offer(*release);
        else if (manual)
            m_dialogs->showInformation(CHECK_TITLE, QStringLiteral("You have the latest version (") +
                                                        installedVersion() + QStringLiteral(")."));
        // done reports success as soon as any dialog has been opened; the user's answer to it is
        // not awaited.
        if (done) done({});
    });
}

void Updater::checkAtStart()
{
    // A build without an endpoint skips the automatic check without any output.
    if (!m_service.hasEndpoint()) return;
    checkForUpdates(false, [this](const base::Result<void>& checked) {
        if (!checked) m_process.errorOutput(QStringLiteral("update check failed: ") + checked.error());
    });
}

void Updater::checkUpdateManual(std::function<void()> done)
{
    checkForUpdates(true, [this, done = std::move(done)](const base::Result<void>& checked) {
        if (!checked)
            m_dialogs->showInformation(CHECK_TITLE,
                                       QStringLiteral("Could not check for updates.\n") + checked.error());
        if (done) done();
    });
}

void Updater::offer(const Release& release)
{
    const QString text = QStringLiteral("Vellora ") + release.version.toString() +
                         QStringLiteral(" is available.\n") + QStringLiteral("You have ") +
                         installedVersion() + QStringLiteral(".");
    // The release is copied into the callback. The QPointer makes an answer that arrives after
    // this Updater is destroyed do nothing.
    m_dialogs->ask(AVAILABLE_TITLE, text, QStringLiteral("Update & restart"), QStringLiteral("Later"),
                   [self = QPointer<Updater>(this), release](bool consent) {
                       if (self && consent) self->install(release);
                   });
}

void Updater::install(const Release& release)
{
    // A second consent (two dialogs were open) while the first install runs changes nothing.
    if (m_installRunning) return;
#if !defined(Q_OS_WIN)
    // On non-Windows builds, a package-managed install is never replaced. The user gets a
    // translated notice instead, and nothing is downloaded.
    if (host::update::installKindOf(m_process.executablePath) == host::update::InstallKind::PackageManaged) {
        m_dialogs->showInformation(m_i18n.t(QStringLiteral("update_check_btn")),
                                   m_i18n.t(QStringLiteral("update_package_manager")));
        return;
    }
#endif
    // Set before the download starts, so a second consent during the download returns at the guard
    // above.
    m_installRunning = true;
    const QString destination = host::update::installerDestination(m_process.executablePath);
    m_service.downloadVerified(release, destination, [this](UpdateService::InstallerResult result) {
        if (!result) {
            installFailed(result.error());
            return;
        }
        auto& installer = *result;
#if defined(Q_OS_WIN)
        if (auto ran = host::update::runInstaller(std::move(installer)); !ran) {
            installFailed(ran.error());
            return;
        }
#else
        if (auto replaced = host::update::replaceExecutable(m_process.executablePath, std::move(installer));
            !replaced) {
            installFailed(replaced.error());
            return;
        }
        // The new executable is started with the original arguments before this process quits. If
        // it cannot start, the install counts as failed and this process keeps running.
        if (!QProcess::startDetached(m_process.executablePath, m_process.arguments)) {
            installFailed(QStringLiteral("the new version is installed but could not be started"));
            return;
        }
#endif
        m_installRunning = false;
        // quit is optional; without it the process stays alive after a successful install.
        if (m_process.quit) m_process.quit();
    });
}

void Updater::installFailed(const QString& error)
{
    // Clearing the guard lets a later consent try the install again.
    m_installRunning = false;
    m_process.errorOutput(QStringLiteral("update install failed: ") + error);
}

void wireUpdater(ui::Shell& shell, Updater& updater)
{
    // The QPointer lets the lambdas detect that the settings object is gone; the line below uses
    // it directly once.
    QPointer<ui::UpdateSettings> settings = shell.updates();
    settings->setUpdateCheck(true, updater.installedVersion());
    QObject::connect(settings, &ui::UpdateSettings::updateCheckRequested, &updater, [settings, &updater] {
        // A press while busy is ignored, so only one check started from the button runs at a time.
        if (!settings || settings->updateCheckBusy()) return;
        settings->setUpdateCheckBusy(true);
        // The busy state clears when the check ends, which is once its dialog is open, not when
        // the user answers it.
        updater.checkUpdateManual([settings] {
            if (settings) settings->setUpdateCheckBusy(false);
        });
    });
}

} // namespace app

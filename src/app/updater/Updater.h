#pragma once
// The updater: one check by itself at start, any number from the settings panel's button. A
// newer release is offered in a dialog ("Update available"); on consent its installer is
// downloaded, its signature verified against the built-in key, the program replaced and
// restarted. Failures of work the user did not ask to watch (the automatic check, the install)
// go to the error output only; the application always keeps running.

#include "app/updater/UpdateDialogs.h"
#include "base/Result.h"
#include "host/update/UpdateService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class I18n;
class Shell;
} // namespace ui

namespace app {

// What the updater needs of the running process.
struct UpdaterProcess
{
    QString executablePath; // the installed program, replaced by an update
    QStringList arguments;  // passed to the restarted program
    std::function<void(const QString& line)> errorOutput;
    std::function<void()> quit; // after the new version has been started

    // This process: its executable and arguments, stderr, QCoreApplication::quit.
    static UpdaterProcess current();
};

class Updater : public QObject
{
  public:
    Updater(host::update::UpdateConfig config, std::unique_ptr<UpdateDialogs> dialogs, UpdaterProcess process,
            const ui::I18n& i18n, QObject* parent = nullptr);
    ~Updater() override;

    // This program's updater: the built-in configuration with `manifest` (the endpoints' update
    // address), message-box dialogs and this process. The error text when the configuration is
    // unusable (an updater that cannot verify what it would install must not run at all).
    static base::Result<std::unique_ptr<Updater>> forThisProgram(const QUrl& manifest, const ui::I18n& i18n);

    const QString& installedVersion() const { return m_service.config().installedVersion; }

    // The check: nothing or the error text. A newer release opens the "Update available" dialog
    // in both modes; "no newer release" is said only when `manual`.
    void checkForUpdates(bool manual, std::function<void(const base::Result<void>& checked)> done);
    // At start: a build without an endpoint does nothing; an error goes to the error output.
    void checkAtStart();
    // From the settings button: an error is shown in the "Check for updates" dialog. `done` runs
    // once the check has ended and its dialog is open, without waiting for the user's answer.
    void checkUpdateManual(std::function<void()> done);

    bool installRunning() const { return m_installRunning; }

  private:
    void offer(const host::update::Release& release);
    void install(const host::update::Release& release);
    void installFailed(const QString& error);

    host::update::UpdateService m_service;
    std::unique_ptr<UpdateDialogs> m_dialogs;
    UpdaterProcess m_process;
    const ui::I18n& m_i18n;
    bool m_installRunning = false;
};

// Shows the settings row with the installed version and answers its button; a press while a
// check from the button runs is ignored (the button is disabled meanwhile).
void wireUpdater(ui::Shell& shell, Updater& updater);

} // namespace app

/*
 * Opens, closes and prepares the licence dialog, which is tracked as one named modal in the
 * shell's panel state. prepare runs on each modal change that leaves this dialog open; it picks
 * the tab and closes narrow panels before the opened signal.
 */
#include "app/legal/LegalNotice.h"

#include "ui/LicenseModel.h"
#include "ui/Shell.h"

namespace app {

namespace {
const QString LICENSE_MODAL = QStringLiteral("licenseModal");
}

void LegalNotice::openLicense()
{
    // Opening while the dialog already shows does nothing, so no second modal change follows.
    if (!m_shell || isOpen()) return;
    m_shell->panels()->openModal(LICENSE_MODAL);
}

bool LegalNotice::openLicenseIf(bool asked)
{
    if (asked) openLicense();
    return asked;
}

void LegalNotice::closeLicense()
{
    if (isOpen()) m_shell->panels()->closeModal();
}

bool LegalNotice::isOpen() const
{
    return m_shell && m_shell->panels()->modal() == LICENSE_MODAL;
}

void LegalNotice::prepare()
{
    ui::LicenseModel* license = m_shell->license();
    const QString lang = m_shell->language()->currentLang();
    // A language without its own tab falls back to English.
    license->setLicenseLang(ui::LicenseModel::hasTab(lang) ? lang : QStringLiteral("en"));
    // The About panel of a narrow window would sit over the dialog.
    m_shell->panels()->closeNarrowPanels();
    emit license->opened();
}

void wireLegalNotice(ui::Shell& shell, LegalNotice& notice)
{
    notice.attach(shell);
    QObject::connect(shell.panels(), &ui::PanelState::modalChanged, shell.license(), [&notice] {
        if (notice.isOpen()) notice.prepare();
    });
}

} // namespace app

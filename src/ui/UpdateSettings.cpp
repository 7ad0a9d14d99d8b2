/*
 * Holds the updates section's state as the application sets it and formats the installed-version
 * hint through the translator, re-announcing it on language changes.
 */
#include "ui/UpdateSettings.h"

namespace ui {

UpdateSettings::UpdateSettings(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    // This also re-notifies updateCheckOffered, which shares the signal.
    connect(i18n, &I18n::languageChanged, this, &UpdateSettings::updateCheckChanged);
}

QString UpdateSettings::appVersionHint() const
{
    // With no installed version the hint is empty rather than the template with a blank version.
    if (m_installedVersion.isEmpty()) return {};
    return m_i18n->t(QStringLiteral("update_current"), {{QStringLiteral("version"), m_installedVersion}});
}

void UpdateSettings::setUpdateCheck(bool offered, const QString& installedVersion)
{
    m_updateCheckOffered = offered;
    m_installedVersion = installedVersion;
    // Emits even when nothing changed, unlike setUpdateCheckBusy.
    emit updateCheckChanged();
}

void UpdateSettings::setUpdateCheckBusy(bool busy)
{
    if (busy == m_updateCheckBusy) return;
    m_updateCheckBusy = busy;
    emit updateCheckBusyChanged();
}

} // namespace ui

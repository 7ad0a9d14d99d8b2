/*
 * Serves the legal notice. It reads each tab's licence text from the embedded files and the
 * credits once, at construction. Its headings come from I18n in the chosen tab's language, not the
 * interface language. setLicenseLang picks the tab and emits langChanged, after which the heading
 * getters read the new language.
 */
#include "ui/LicenseModel.h"

#include "host/EmbeddedFiles.h"
#include "ui/I18n.h"

#include <QDebug>

namespace ui {

QString licenseTextPath(const QString& lang)
{
    // Only languages with a tab have a licence file; any other gives an empty path.
    if (!LicenseModel::hasTab(lang)) return {};
    // The licence itself, as it ships beside the program, is the English text.
    if (lang == u"en") return QStringLiteral("/LICENSE");
    return QStringLiteral("/legal/license-") + lang + QStringLiteral(".txt");
}

LicenseModel::LicenseModel(const I18n* i18n, QObject* parent) : QObject(parent), m_i18n(i18n)
{
    const std::optional<QByteArray> credits = host::readEmbeddedFile(QStringLiteral("/ATTRIBUTION.md"));
    // A missing credits file gives a short notice instead of an empty panel.
    m_credits =
        credits ? QString::fromUtf8(*credits) : QStringLiteral("ATTRIBUTION.md is missing from this build.");
}

bool LicenseModel::hasTab(const QString& lang)
{
    for (const LicenseTab& tab : LICENSE_TABS)
        if (lang == QLatin1String(tab.code)) return true;
    return false;
}

void LicenseModel::setLicenseLang(const QString& lang)
{
    // An unknown language falls back to the English tab.
    const QString chosen = hasTab(lang) ? lang : QStringLiteral("en");
    if (chosen == m_lang) return;
    m_lang = chosen;
    emit langChanged();
}

QString LicenseModel::text(const char* key) const
{
    // Without I18n every heading is empty.
    return m_i18n ? m_i18n->valueIn(m_lang, QLatin1String(key)).toString() : QString();
}

QString LicenseModel::title() const
{
    return text("license_title");
}

QString LicenseModel::summary() const
{
    return text("license_summary");
}

QString LicenseModel::authoritative() const
{
    return text("license_authoritative");
}

QString LicenseModel::contact() const
{
    return text("license_contact");
}

QVariantList LicenseModel::tabs() const
{
    QVariantList out;
    for (const LicenseTab& tab : LICENSE_TABS) {
        const QString code = QLatin1String(tab.code);
        out.append(QVariantMap{
            {QStringLiteral("code"), code},
            {QStringLiteral("label"), QString::fromUtf8(tab.label)},
            {QStringLiteral("name"), QStringLiteral("licenseText") + code.left(1).toUpper() + code.mid(1)}});
    }
    return out;
}

QString LicenseModel::licenseText(const QString& lang) const
{
    const QString path = licenseTextPath(lang);
    // An empty path skips the read and falls into the missing-text branch.
    const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : host::readEmbeddedFile(path);
    if (!bytes) {
        qWarning().noquote() << "legal notice: no licence text at" << path;
        return QStringLiteral("The licence text is missing from this build: see "
                              "https://www.gnu.org/licenses/gpl-3.0.html");
    }
    return QString::fromUtf8(*bytes);
}

QString LicenseModel::creditsHeading() const
{
    // Capitalised by the tab language's locale, not the interface language's.
    return localeForLang(m_lang).toUpper(text("license_credits_h"));
}

} // namespace ui

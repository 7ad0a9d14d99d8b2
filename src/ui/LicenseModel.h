#pragma once
// The legal notice as its dialog binds to it: the language tab shown (the dialog's own texts
// follow the tab, not the interface language), the licence terms of every tab, and the data
// credits. The English text of the licence is the authoritative one; the others explain it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ui {

class I18n;

// The tabs in their order: the language code and its name in its own script.
struct LicenseTab
{
    const char* code;
    const char* label; // UTF-8
};
inline constexpr LicenseTab LICENSE_TABS[] = {
    {"en", "ENGLISH"}, {"tr", "TÜRKÇE"},  {"es", "ESPAÑOL"},   {"zh", "中文"},
    {"hi", "हिन्दी"},   {"ru", "РУССКИЙ"}, {"pt", "PORTUGUÊS"}, {"fr", "FRANÇAIS"},
};

// The served path of a tab's licence text ("" for an unknown code).
QString licenseTextPath(const QString& lang);

class LicenseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    Q_PROPERTY(QString lang READ lang NOTIFY langChanged)
    Q_PROPERTY(QString title READ title NOTIFY langChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY langChanged)
    Q_PROPERTY(QString authoritative READ authoritative NOTIFY langChanged)
    Q_PROPERTY(QString contact READ contact NOTIFY langChanged)
    Q_PROPERTY(QString creditsHeading READ creditsHeading NOTIFY langChanged)
    // [{code, label, name}] where name is the objectName of the tab's text panel.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString credits READ credits CONSTANT)

  public:
    explicit LicenseModel(const I18n* i18n, QObject* parent = nullptr);

    QString lang() const { return m_lang; }
    QString title() const;
    QString summary() const;
    QString authoritative() const;
    QString contact() const;
    // In capitals by the rules of the notice's own language, as the panel headings are.
    QString creditsHeading() const;
    QVariantList tabs() const;
    // ATTRIBUTION.md as shipped (Markdown), or a line saying it is missing.
    QString credits() const { return m_credits; }

    static bool hasTab(const QString& lang);
    // Shows that tab; an unknown code shows English.
    Q_INVOKABLE void setLicenseLang(const QString& lang);
    // The licence terms of a tab as plain text.
    Q_INVOKABLE QString licenseText(const QString& lang) const;

  signals:
    void langChanged();
    // The dialog opened: its card scrolls back to the top.
    void opened();

  private:
    QString text(const char* key) const;

    const I18n* m_i18n;
    QString m_lang = QStringLiteral("en");
    QString m_credits;
};

} // namespace ui

#pragma once
// The interface language as the panels see it: every text of the current language by key, the
// language buttons, and applyLanguage, which switches in place and remembers the choice.

#include "ui/I18n.h"
#include "ui/SettingsStore.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ui {

class LanguageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    Q_PROPERTY(QString currentLang READ currentLang NOTIFY languageChanged)
    // key -> text in the current language (English where it has none); read as `texts.some_key`.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY languageChanged)
    // Language codes in button order.
    Q_PROPERTY(QStringList languages READ languages CONSTANT)

  public:
    LanguageModel(I18n* i18n, SettingsStore* store, QObject* parent = nullptr);

    QString currentLang() const { return m_i18n->currentLang(); }
    QVariantMap texts() const { return m_texts; }
    QStringList languages() const;

    // The stored language when valid, else the system language's, else English.
    QString detectInitialLang(const QString& systemLanguageName) const;
    // Sets the language (English for a code without a table), retranslates everything bound to
    // it and stores it under quakeLang; a refusing store is ignored.
    Q_INVOKABLE void applyLanguage(const QString& code);
    // The text of a key with "{name}" placeholders filled from vars.
    Q_INVOKABLE QString t(const QString& key, const QVariantMap& vars = {}) const;
    // A text in capitals by the current language's rules (Turkish i -> İ), for headings.
    Q_INVOKABLE QString upper(const QString& text) const { return m_i18n->upper(text); }

  signals:
    void languageChanged();
    // The language in force after applyLanguage, for the parts outside the panels.
    void languageApplied(const QString& code);

  private:
    void rebuildTexts();

    I18n* m_i18n;
    SettingsStore* m_store;
    QStringList m_keys;
    QVariantMap m_texts;
};

} // namespace ui

/*
 * Gives the panels I18n's current language as a flat key-to-text map, rebuilt whenever I18n
 * changes language. applyLanguage switches the language and stores the choice.
 */
#include "ui/LanguageModel.h"

namespace ui {

LanguageModel::LanguageModel(I18n* i18n, SettingsStore* store, QObject* parent)
    : QObject(parent), m_i18n(i18n), m_store(store)
{
    // English holds every key; the other tables fall back to it.
    m_keys = loadEmbeddedI18nTable(FALLBACK_LANG).keys();
    rebuildTexts();
    // Rebuilt before re-emitting, so bindings that read texts see the new language.
    connect(i18n, &I18n::languageChanged, this, [this] {
        rebuildTexts();
        emit languageChanged();
    });
}

QStringList LanguageModel::languages() const
{
    QStringList out;
    for (QStringView code : SUPPORTED_LANGS)
        out.append(code.toString());
    return out;
}

QString LanguageModel::detectInitialLang(const QString& systemLanguageName) const
{
    return m_i18n->detectInitialLang(m_store->read(KEY_LANG), systemLanguageName);
}

void LanguageModel::applyLanguage(const QString& code)
{
    m_i18n->setLanguage(code);
    // Stores the language actually in force, so an unknown code is remembered as English.
    m_store->write(KEY_LANG, m_i18n->currentLang());
    emit languageApplied(m_i18n->currentLang());
}

QString LanguageModel::t(const QString& key, const QVariantMap& vars) const
{
    return m_i18n->t(key, vars);
}

void LanguageModel::rebuildTexts()
{
    m_texts.clear();
    for (const QString& key : m_keys) {
        const QString text = m_i18n->t(key);
        // Lists, the tour and other values that are not texts give an empty text and are left out.
        if (!text.isEmpty()) m_texts.insert(key, text);
    }
}

} // namespace ui

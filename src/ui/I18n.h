#pragma once
// Interface texts: one table per language, looked up by key with "{name}" placeholders, English as
// the fallback, and the locale that formats dates and numbers for the language in force.

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>

namespace ui {

// Interface languages, in the order of the language buttons.
inline constexpr std::array<QStringView, 8> SUPPORTED_LANGS{u"tr", u"en", u"es", u"zh",
                                                            u"hi", u"ru", u"pt", u"fr"};

struct LangLocale
{
    QStringView lang;
    QStringView locale;
};

// Language -> locale used for dates and numbers.
inline constexpr std::array<LangLocale, 8> LOCALE_MAP{{{u"tr", u"tr-TR"},
                                                       {u"en", u"en-US"},
                                                       {u"es", u"es-ES"},
                                                       {u"zh", u"zh-CN"},
                                                       {u"hi", u"hi-IN"},
                                                       {u"ru", u"ru-RU"},
                                                       {u"pt", u"pt-PT"},
                                                       {u"fr", u"fr-FR"}}};

inline constexpr QStringView FALLBACK_LANG = u"en";
inline constexpr QStringView DEFAULT_LOCALE = u"en-US";

// One language's texts by key. A value is a QString, a QStringList (`month_short`, `month_long`)
// or a QVariantList of {title, body} maps (`tour`).
using I18nTable = QHash<QString, QVariant>;

struct ParsedI18nTable
{
    std::optional<I18nTable> table; // empty when the document is unusable
    QString error;                  // why the document, or some of its entries, were rejected
};

// Reads a table document (a JSON object). Entries of the wrong shape are dropped and named in
// `error`; a document that is not a JSON object gives no table.
ParsedI18nTable parseI18nTable(const QByteArray& json);

// The table embedded under ":/i18n/<lang>.json"; an unreadable or broken file is logged and gives
// an empty table.
I18nTable loadEmbeddedI18nTable(QStringView lang);

// Replaces every "{name}" whose name is in vars by the value written as text; other braces stay.
QString fillPlaceholders(const QString& text, const QVariantMap& vars);

// LOCALE_MAP entry of a language, en-US when it has none.
QLocale localeForLang(QStringView lang);

class I18n : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentLang READ currentLang NOTIFY languageChanged)
    Q_PROPERTY(int revision READ revision NOTIFY languageChanged)

  public:
    // Loads the embedded tables of every supported language.
    explicit I18n(QObject* parent = nullptr);
    // Uses the given tables, keyed by language code.
    explicit I18n(QHash<QString, I18nTable> tables, QObject* parent = nullptr);

    QString currentLang() const { return m_currentLang; }
    // Raised on every language change, so that bindings reading it re-evaluate their texts.
    int revision() const { return m_revision; }
    QLocale currentLocale() const { return localeForLang(m_currentLang); }

    bool hasLanguage(const QString& code) const;
    // Sets the language in force; a code without a table selects English.
    void setLanguage(const QString& code);
    // The stored language when it has a table, else the first of zh es hi ru tr pt fr en that
    // prefixes the lower-cased system language name, else en.
    QString detectInitialLang(const std::optional<QString>& stored, const QString& systemLanguageName) const;

    // Raw value of a key: current table, then English, then the key itself as text.
    Q_INVOKABLE QVariant value(const QString& key) const;
    // The same in a given language's table (the legal notice follows its own language tab).
    QVariant valueIn(const QString& lang, const QString& key) const;
    // Text of a key with its placeholders filled; empty for a value that is not a text.
    Q_INVOKABLE QString t(const QString& key, const QVariantMap& vars = {}) const;
    Q_INVOKABLE QStringList list(const QString& key) const;
    // The onboarding tour's steps, each a map with "title" and "body".
    Q_INVOKABLE QVariantList tour() const;

    // m counts from 0 = January; out of range gives an empty text.
    Q_INVOKABLE QString monthShortLabel(int m) const;
    Q_INVOKABLE QString monthLongLabel(int m) const;
    Q_INVOKABLE QString formatMonthYearLabel(int year, int m) const;
    Q_INVOKABLE QString formatMonthSelectTitle(int year, int m) const;
    Q_INVOKABLE QString formatWeekRangeLabel(int year, int m, int startDay, int endDay) const;
    Q_INVOKABLE QString formatDayLabel(QDate date) const;

    // Read-outs in the language's own number form (render/Readouts.h): "M6,1", "19,5 км", a moment
    // with its zone, and a text in capitals by the language's own rules ("DERİNLİK" in Turkish).
    Q_INVOKABLE QString formatMagnitude(double mag) const;
    Q_INVOKABLE QString formatKm(double km, int decimals = 1) const;
    Q_INVOKABLE QString formatDateTime(qint64 ms) const;
    Q_INVOKABLE QString upper(const QString& text) const;

  signals:
    void languageChanged();

  private:
    QHash<QString, I18nTable> m_tables;
    QString m_currentLang = FALLBACK_LANG.toString();
    int m_revision = 0;
};

} // namespace ui

/*
 * Loads per-language text tables from embedded JSON and answers text lookups and formatting for
 * the interface. parseI18nTable keeps string entries, string arrays (month lists only with twelve
 * names) and the tour's step list. It drops every other entry by name while keeping the rest. At
 * construction I18n loads one table per supported language. Each lookup tries the current
 * language, then the fallback language, then returns the key itself. t fills {name} placeholders
 * in a single pass, and the format helpers build labels from the month lists and the current
 * locale.
 */
#include "ui/I18n.h"

#include "render/Readouts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace ui {

Q_LOGGING_CATEGORY(lcI18n, "vellora.i18n")

namespace {

// Our tables are a few tens of kilobytes; anything far larger is not one of them.
constexpr qint64 MAX_TABLE_BYTES = 4 * 1024 * 1024;
constexpr int MONTH_COUNT = 12;

bool isMonthKey(const QString& key)
{
    return key == u"month_short" || key == u"month_long";
}

// A single non-string item rejects the whole array.
std::optional<QStringList> stringList(const QJsonArray& array)
{
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString()) return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

// Tour steps: every entry must carry a text title and body, since steps are matched by index.
std::optional<QVariantList> tourSteps(const QJsonArray& array)
{
    QVariantList out;
    for (const QJsonValue& item : array) {
        // toObject yields an empty object for non-objects, so the isObject test is what actually
        // rejects them.
        const QJsonObject step = item.toObject();
        if (!item.isObject() || !step.value(u"title").isString() || !step.value(u"body").isString())
            return std::nullopt;
        out.append(QVariantMap{{QStringLiteral("title"), step.value(u"title").toString()},
                               {QStringLiteral("body"), step.value(u"body").toString()}});
    }
    // An empty tour array is rejected as well.
    if (out.isEmpty()) return std::nullopt;
    return out;
}

std::optional<QVariant> tableValue(const QString& key, const QJsonValue& value)
{
    // Strings pass unchanged; arrays become a step list for "tour" or a string list otherwise.
    // Numbers, booleans, objects and null are rejected.
    if (value.isString()) return QVariant(value.toString());
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    if (key == u"tour") {
        if (auto steps = tourSteps(array)) return QVariant(*steps);
        return std::nullopt;
    }
    auto texts = stringList(array);
    // Month keys must hold exactly twelve names, so any index from 0 to 11 into a loaded month
    // list finds one.
    if (!texts || (isMonthKey(key) && texts->size() != MONTH_COUNT)) return std::nullopt;
    return QVariant(*texts);
}

} // namespace

ParsedI18nTable parseI18nTable(const QByteArray& json)
{
    ParsedI18nTable result;
    // The size check runs before parsing, so oversized input is never handed to the JSON parser.
    if (json.size() > MAX_TABLE_BYTES) {
        result.error = QStringLiteral("table too large (%1 bytes)").arg(json.size());
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("invalid JSON at offset %1: %2")
                           .arg(parseError.offset)
                           .arg(parseError.errorString());
        return result;
    }
    if (!doc.isObject()) {
        result.error = QStringLiteral("the table is not a JSON object");
        return result;
    }
    const QJsonObject root = doc.object();
    I18nTable table;
    table.reserve(root.size());
    QStringList rejected;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto v = tableValue(it.key(), it.value()))
            table.insert(it.key(), *v);
        else
            rejected.append(it.key());
    }
    // Badly shaped entries do not fail the table: the error names the dropped keys while the good
    // entries are still returned.
    if (!rejected.isEmpty())
        result.error = QStringLiteral("entries of the wrong shape dropped: %1").arg(rejected.join(u", "));
    result.table = std::move(table);
    return result;
}

I18nTable loadEmbeddedI18nTable(QStringView lang)
{
    // For example, "fr" reads the resource ":/i18n/fr.json".
    const QString path = QStringLiteral(":/i18n/%1.json").arg(lang);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcI18n) << "no text table" << path;
        return {};
    }
    // Reading one byte past the limit lets parseI18nTable report an oversized file as too large
    // instead of parsing a silently truncated one.
    const ParsedI18nTable parsed = parseI18nTable(file.read(MAX_TABLE_BYTES + 1));
    if (!parsed.error.isEmpty()) qCWarning(lcI18n) << path << parsed.error;
    // A failed parse leaves no table and yields an empty one, which the constructor then skips.
    return parsed.table.value_or(I18nTable{});
}

QString fillPlaceholders(const QString& text, const QVariantMap& vars)
{
    // Without variables the text comes back unchanged, braces included.
    if (vars.isEmpty()) return text;
    // One pass over the template, so a filled-in value is never scanned for placeholders again.
    QString out;
    out.reserve(text.size() + 16);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u'}', open + 1);
        // An unclosed '{' ends the scan, and the rest is copied as written.
        if (close < 0) break;
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const auto it = vars.constFind(name.toString());
        // For example, "{{n}" with n = 3 first fails on the name "{n", keeps "{", then fills "{n}"
        // and yields "{3".
        if (it == vars.constEnd()) {
            // Unknown name: keep "{" and resume right after it, so "{{n}" still fills "{n}".
            out.append(QStringView(text).mid(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        out.append(QStringView(text).mid(pos, open - pos));
        // Values go through QVariant::toString, so an integer year appears as plain digits.
        out.append(it.value().toString());
        pos = close + 1;
    }
    out.append(QStringView(text).mid(pos));
    return out;
}

QLocale localeForLang(QStringView lang)
{
    for (const LangLocale& entry : LOCALE_MAP)
        if (entry.lang == lang) return QLocale(entry.locale.toString());
    // Any language not in LOCALE_MAP gets DEFAULT_LOCALE.
    return QLocale(DEFAULT_LOCALE.toString());
}

I18n::I18n(QObject* parent) : QObject(parent)
{
    for (QStringView lang : SUPPORTED_LANGS) {
        I18nTable table = loadEmbeddedI18nTable(lang);
        // A language whose table is missing or empty is left out, so hasLanguage reports it as
        // absent.
        if (!table.isEmpty()) m_tables.insert(lang.toString(), std::move(table));
    }
}

I18n::I18n(QHash<QString, I18nTable> tables, QObject* parent) : QObject(parent), m_tables(std::move(tables))
{
}

bool I18n::hasLanguage(const QString& code) const
{
    const auto it = m_tables.constFind(code);
    return it != m_tables.constEnd() && !it->isEmpty();
}

void I18n::setLanguage(const QString& code)
{
    // Unknown codes fall back to FALLBACK_LANG; the revision and signal move only when the
    // effective language actually changes.
    const QString lang = hasLanguage(code) ? code : FALLBACK_LANG.toString();
    if (lang == m_currentLang) return;
    m_currentLang = lang;
    ++m_revision;
    emit languageChanged();
}

QString I18n::detectInitialLang(const std::optional<QString>& stored, const QString& systemLanguageName) const
{
    // A stored choice wins only if its table is loaded. Otherwise the lowered system name is
    // matched against these prefixes in order, so "pt_BR" gives "pt".
    if (stored && hasLanguage(*stored)) return *stored;
    static constexpr std::array<QStringView, 8> PREFIX_ORDER{u"zh", u"es", u"hi", u"ru",
                                                             u"tr", u"pt", u"fr", u"en"};
    const QString system = systemLanguageName.toLower();
    for (QStringView prefix : PREFIX_ORDER)
        if (system.startsWith(prefix)) return prefix.toString();
    return FALLBACK_LANG.toString();
}

QVariant I18n::value(const QString& key) const
{
    return valueIn(m_currentLang, key);
}

QVariant I18n::valueIn(const QString& lang, const QString& key) const
{
    const auto current = m_tables.constFind(lang);
    if (current != m_tables.constEnd()) {
        const auto it = current->constFind(key);
        if (it != current->constEnd()) return *it;
    }
    const auto english = m_tables.constFind(FALLBACK_LANG.toString());
    if (english != m_tables.constEnd()) {
        const auto it = english->constFind(key);
        if (it != english->constEnd()) return *it;
    }
    // When both tables lack the key, the key itself is returned, so an untranslated text shows its
    // key.
    return key;
}

QString I18n::t(const QString& key, const QVariantMap& vars) const
{
    const QVariant v = value(key);
    // A key holding a list gives an empty string, while a missing key gives the key text from
    // value.
    if (v.typeId() != QMetaType::QString) return {};
    return fillPlaceholders(v.toString(), vars);
}

QStringList I18n::list(const QString& key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList() : QStringList{};
}

QVariantList I18n::tour() const
{
    const QVariant v = value(QStringLiteral("tour"));
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList{};
}

QString I18n::monthShortLabel(int m) const
{
    // m is zero-based; QStringList::value returns an empty string for an index outside the list or
    // a missing list.
    return list(QStringLiteral("month_short")).value(m);
}

QString I18n::monthLongLabel(int m) const
{
    return list(QStringLiteral("month_long")).value(m);
}

QString I18n::formatMonthYearLabel(int year, int m) const
{
    return t(QStringLiteral("month_year_label"), {{"month", monthLongLabel(m)}, {"year", year}});
}

QString I18n::formatMonthSelectTitle(int year, int m) const
{
    return t(QStringLiteral("month_select_title"), {{"month", monthLongLabel(m)}, {"year", year}});
}

QString I18n::formatWeekRangeLabel(int year, int m, int startDay, int endDay) const
{
    return t(QStringLiteral("week_range_title"),
             {{"start", startDay}, {"end", endDay}, {"month", monthLongLabel(m)}, {"year", year}});
}

QString I18n::formatDayLabel(QDate date) const
{
    if (!date.isValid()) return {};
    // QDate months run 1 to 12 while the month labels are indexed from 0, hence the minus one.
    return t(QStringLiteral("day_label"),
             {{"day", date.day()}, {"month", monthLongLabel(date.month() - 1)}, {"year", date.year()}});
}

QString I18n::formatMagnitude(double mag) const
{
    return render::magnitudeText(mag, currentLocale());
}

QString I18n::formatKm(double km, int decimals) const
{
    // Passes t so that render::kmText can look up texts in the current language.
    return render::kmText(
        km, decimals, [this](const QString& key) { return t(key); }, currentLocale());
}

QString I18n::formatDateTime(qint64 ms) const
{
    return render::dateTimeText(ms, currentLocale());
}

QString I18n::upper(const QString& text) const
{
    return currentLocale().toUpper(text);
}

} // namespace ui

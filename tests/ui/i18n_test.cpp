// Text lookup rules, language choice and table parsing, on small hand-made tables.
#include "QtPrint.h"
#include "ui/I18n.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using ui::I18n;
using ui::I18nTable;

namespace {

// Turkish has year_bce_short, which English lacks, and lacks only_en, twice and month_short.
// Lookups therefore show every step: found in the current language, taken from English, or missing
// from both.
QHash<QString, I18nTable> fixtureTables()
{
    I18nTable en{{"greeting", "Hello {name}"},
                 {"only_en", "English only"},
                 {"twice", "{n} of {n}"},
                 {"month_short", QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                             "Oct", "Nov", "Dec"}}};
    I18nTable tr{{"greeting", "Merhaba {name}"}, {"year_bce_short", "MÖ {year}"}};
    return {{"en", en}, {"tr", tr}};
}

} // namespace

TEST(I18nLookup, FallsBackFromCurrentToEnglishToKey)
{
    I18n i18n(fixtureTables());
    i18n.setLanguage("tr");
    // The key is found in Turkish and its {name} is filled. only_en falls back to English, and
    // nowhere_key is missing from both tables, so the key itself is returned.
    EXPECT_EQ(i18n.t("greeting", {{"name", "Ada"}}), "Merhaba Ada");
    EXPECT_EQ(i18n.t("only_en"), "English only");
    EXPECT_EQ(i18n.t("nowhere_key"), "nowhere_key");
    // This key exists only in Turkish, so English is not needed. The integer variable is written
    // as "1610".
    EXPECT_EQ(i18n.t("year_bce_short", {{"year", 1610}}), "MÖ 1610");
}

TEST(I18nLookup, FillsPlaceholders)
{
    I18n i18n(fixtureTables());
    // Every occurrence of {n} is replaced, not just the first.
    EXPECT_EQ(i18n.t("twice", {{"n", 3}}), "3 of 3");
    // A placeholder with no matching variable stays as written, braces and all, and extra
    // variables are ignored.
    EXPECT_EQ(i18n.t("greeting", {{"other", "x"}}), "Hello {name}");
    EXPECT_EQ(i18n.t("greeting"), "Hello {name}");

    struct Case
    {
        const char* text;
        QVariantMap vars;
        const char* expected;
    };
    // In "{{a}}" only the inner brace pair holds a name, so the result is "{x}". In "open { brace
    // {a" one brace is followed by a space and the other never closes, so nothing changes. 4.5 is
    // written as "4.5".
    const Case cases[] = {
        {"{a}{b}", {{"a", "1"}, {"b", "2"}}, "12"},
        {"{a} {unknown} {a}", {{"a", 4.5}}, "4.5 {unknown} 4.5"},
        {"{{a}}", {{"a", "x"}}, "{x}"},
        {"open { brace {a", {{"a", "x"}}, "open { brace {a"},
        {"{a}", {{"a", "{b}"}, {"b", "no"}}, "{b}"}, // a filled value is not filled again
        {"no placeholders", {{"a", "x"}}, "no placeholders"},
        {"<b>{a}</b>", {{"a", "<i>"}}, "<b><i></b>"}, // no escaping
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::fillPlaceholders(c.text, c.vars), c.expected) << c.text;
}

TEST(I18nLookup, ListValuesComeBackAsTheyAre)
{
    I18n i18n(fixtureTables());
    i18n.setLanguage("tr"); // Turkish fixture lacks the months: English list is used
    // list() follows the same fallback to English as t().
    EXPECT_EQ(i18n.list("month_short").size(), 12);
    EXPECT_EQ(i18n.value("month_short").typeId(), QMetaType::QStringList);
    // The index is zero-based, so 0 is January and 11 is December. Indexes 12 and -1 give an empty
    // string instead of failing.
    EXPECT_EQ(i18n.monthShortLabel(0), "Jan");
    EXPECT_EQ(i18n.monthShortLabel(11), "Dec");
    EXPECT_EQ(i18n.monthShortLabel(12), "");
    EXPECT_EQ(i18n.monthShortLabel(-1), "");
    EXPECT_EQ(i18n.t("month_short"), ""); // a list is not a text
    // Reading a text value as a list gives an empty list, just as t() of a list gives an empty
    // string.
    EXPECT_TRUE(i18n.list("greeting").isEmpty());
    // Neither fixture table has a tour, so the fallback finds nothing and the result is an empty
    // list.
    EXPECT_TRUE(i18n.tour().isEmpty());
}

TEST(I18nLanguage, SetLanguageFallsBackToEnglishAndCountsRevisions)
{
    I18n i18n(fixtureTables());
    // The spy counts languageChanged emissions, and revision() counts the same changes.
    QSignalSpy spy(&i18n, &I18n::languageChanged);
    EXPECT_EQ(i18n.currentLang(), "en");

    i18n.setLanguage("tr");
    EXPECT_EQ(i18n.currentLang(), "tr");
    EXPECT_EQ(i18n.revision(), 1);
    EXPECT_EQ(i18n.currentLocale().name(), "tr_TR");

    // An unknown code selects English. That is still a change from Turkish, so revision goes to 2
    // and the locale becomes en_US.
    i18n.setLanguage("xx");
    EXPECT_EQ(i18n.currentLang(), "en");
    EXPECT_EQ(i18n.revision(), 2);
    EXPECT_EQ(i18n.currentLocale().name(), "en_US");

    i18n.setLanguage("en"); // no change, no notification
    EXPECT_EQ(spy.count(), 2);
}

TEST(I18nLanguage, LocaleMap)
{
    // Each language has a fixed country locale, such as pt to pt_PT and zh to zh_CN. A code
    // without a table ("de") gives en_US.
    EXPECT_EQ(ui::localeForLang(u"zh").name(), "zh_CN");
    EXPECT_EQ(ui::localeForLang(u"pt").name(), "pt_PT");
    EXPECT_EQ(ui::localeForLang(u"hi").name(), "hi_IN");
    EXPECT_EQ(ui::localeForLang(u"de").name(), "en_US");
}

TEST(I18nLanguage, DetectInitialLang)
{
    // The default constructor loads the embedded tables, so every shipped language counts as known
    // here.
    I18n i18n; // the embedded tables
    struct Case
    {
        std::optional<QString> stored;
        const char* system;
        const char* expected;
    };
    // A stored language that has a table wins over the system locale. An unknown or empty stored
    // value falls through to the language part of the system name, matched with '-' or '_' and in
    // any case ("HI_IN" gives hi). An empty or unknown system name gives en.
    const Case cases[] = {
        {std::nullopt, "zh-TW", "zh"},  {std::nullopt, "zh_TW", "zh"},  {std::nullopt, "pt-BR", "pt"},
        {std::nullopt, "de-DE", "en"},  {std::nullopt, "", "en"},       {std::nullopt, "HI_IN", "hi"},
        {std::nullopt, "fr_CA", "fr"},  {std::nullopt, "tr", "tr"},     {QString("fr"), "de-DE", "fr"},
        {QString("fr"), "ru-RU", "fr"}, {QString("xx"), "ru-RU", "ru"}, {QString(""), "es-MX", "es"},
        {QString("xx"), "de-DE", "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n.detectInitialLang(c.stored, c.system), c.expected)
            << c.stored.value_or("<none>").toStdString() << " / " << c.system;
}

TEST(I18nTableParsing, BrokenDocumentsGiveNoTable)
{
    // None of these is a complete JSON object: empty input, an unclosed object, an array, a bare
    // string, a missing closing brace, and bytes that do not parse. Each gives no table and a
    // non-empty error.
    const char* broken[] = {"", "{", "[1, 2]", "\"text\"", "{\"a\": \"b\"", "\xff\xfe{}"};
    for (const char* doc : broken) {
        const ui::ParsedI18nTable parsed = ui::parseI18nTable(QByteArray(doc));
        EXPECT_FALSE(parsed.table.has_value()) << doc;
        EXPECT_FALSE(parsed.error.isEmpty()) << doc;
    }
}

TEST(I18nTableParsing, EntriesOfTheWrongShapeAreDropped)
{
    // Entries of a bad shape are dropped whole while the rest are kept. This covers a number,
    // null, an object, a mixed list, month_short with 2 entries where month_long has 12, and a
    // tour with one step lacking a body, even though its other step is complete.
    const QByteArray doc = R"({
        "ok": "text",
        "number": 5,
        "nothing": null,
        "object": {"a": "b"},
        "mixed_list": ["a", 1],
        "month_short": ["Jan", "Feb"],
        "month_long": ["1","2","3","4","5","6","7","8","9","10","11","12"],
        "tour": [{"title": "T", "body": "B"}, {"title": "only a title"}]
    })";
    const ui::ParsedI18nTable parsed = ui::parseI18nTable(doc);
    ASSERT_TRUE(parsed.table.has_value());
    const I18nTable& table = *parsed.table;
    EXPECT_EQ(table.value("ok").toString(), "text");
    EXPECT_EQ(table.value("month_long").toStringList().size(), 12);
    for (const char* dropped : {"number", "nothing", "object", "mixed_list", "month_short", "tour"}) {
        EXPECT_FALSE(table.contains(dropped)) << dropped;
        // The table is still returned, and the error text names every dropped key.
        EXPECT_TRUE(parsed.error.contains(dropped)) << dropped;
    }
}

TEST(I18nTableParsing, TourStepsBecomeMaps)
{
    // An empty body is accepted with no error, unlike the missing body that drops the tour above.
    const ui::ParsedI18nTable parsed =
        ui::parseI18nTable(R"({"tour": [{"title": "One", "body": "First"}, {"title": "Two", "body": ""}]})");
    ASSERT_TRUE(parsed.table.has_value());
    EXPECT_TRUE(parsed.error.isEmpty());
    // The parsed table serves as the English table, and tour() returns its steps as maps with
    // title and body.
    I18n i18n({{"en", *parsed.table}});
    const QVariantList steps = i18n.tour();
    ASSERT_EQ(steps.size(), 2);
    EXPECT_EQ(steps[0].toMap().value("title").toString(), "One");
    EXPECT_EQ(steps[1].toMap().value("body").toString(), "");
}

TEST(I18nFormat, MonthAndDayLabelsFollowTheLanguage)
{
    I18n i18n;
    // Months here are zero-based, so 2 is March, 0 is January and 1 is February. The week range
    // puts the start and end days before the month name.
    EXPECT_EQ(i18n.formatMonthYearLabel(2024, 2), "March 2024");
    EXPECT_EQ(i18n.formatMonthSelectTitle(2024, 0), "January 2024 — select whole month");
    EXPECT_EQ(i18n.formatWeekRangeLabel(2024, 1, 5, 11), "5-11 February 2024");
    EXPECT_EQ(i18n.formatDayLabel(QDate(2011, 3, 11)), "11 March 2011");
    // An invalid QDate gives an empty label rather than a date.
    EXPECT_EQ(i18n.formatDayLabel(QDate()), "");
    EXPECT_EQ(i18n.t("last_n_days", {{"days", 30}}), "Last 30 days");

    i18n.setLanguage("tr");
    EXPECT_EQ(i18n.t("status_default"), "Bir hafta ya da ay seçin");
    EXPECT_EQ(i18n.t("last_n_days", {{"days", 7}}), "Son 7 gün");
    EXPECT_EQ(i18n.t("year_bce_short", {{"year", 1610}}), "MÖ 1610");

    i18n.setLanguage("zh");
    EXPECT_TRUE(i18n.formatDayLabel(QDate(2011, 3, 11)).startsWith("2011")); // year first
    EXPECT_EQ(i18n.currentLocale().name(), "zh_CN");

    i18n.setLanguage("es");
    EXPECT_EQ(i18n.t("support_cta"), "Invítame a un café");
}

// Figures and unit words in each language's own form, from the shipped tables.
TEST(I18nFormat, MagnitudesAndLengthsInTheLanguagesForm)
{
    // By default a magnitude gets one decimal after "M" and a length gets one decimal. formatKm's
    // second argument sets the number of decimals, so 700 with 0 gives "700 km".
    struct Case
    {
        const char* lang;
        const char* magnitude; // 6.1
        const char* depth;     // 19.5 km
        const char* wholeKm;   // 700 km, no decimals
    };
    // The decimal separator follows each language's locale, with a comma for tr, es, ru, pt and
    // fr. The unit word differs for zh, hi and ru.
    const Case cases[] = {
        {"en", "M6.1", "19.5 km", "700 km"},     {"tr", "M6,1", "19,5 km", "700 km"},
        {"es", "M6,1", "19,5 km", "700 km"},     {"zh", "M6.1", "19.5 公里", "700 公里"},
        {"hi", "M6.1", "19.5 किमी", "700 किमी"}, {"ru", "M6,1", "19,5 км", "700 км"},
        {"pt", "M6,1", "19,5 km", "700 km"},     {"fr", "M6,1", "19,5 km", "700 km"},
    };
    I18n i18n;
    for (const Case& c : cases) {
        i18n.setLanguage(c.lang);
        EXPECT_EQ(i18n.formatMagnitude(6.1), QString::fromUtf8(c.magnitude)) << c.lang;
        EXPECT_EQ(i18n.formatKm(19.5), QString::fromUtf8(c.depth)) << c.lang;
        EXPECT_EQ(i18n.formatKm(700, 0), QString::fromUtf8(c.wholeKm)) << c.lang;
    }
    // What is missing stays a dash, in the unit's place.
    i18n.setLanguage("ru");
    // NaN gives an en dash after "M", and an em dash in the number's place before the translated
    // unit.
    EXPECT_EQ(i18n.formatMagnitude(qQNaN()), "M–");
    EXPECT_EQ(i18n.formatKm(qQNaN()), "— км");
}

// The capitals of headings follow the language: Turkish keeps the dot of i.
TEST(I18nFormat, UpperCaseFollowsTheLanguage)
{
    I18n i18n;
    // In Turkish, 'i' becomes 'İ' and dotless 'ı' becomes plain 'I'. In English, 'i' becomes plain
    // 'I'.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"tr", "Derinlik (km)", "DERİNLİK (KM)"},
        {"tr", "Ayarlar ışık", "AYARLAR IŞIK"},
        {"en", "Depth (km)", "DEPTH (KM)"},
        {"en", "derinlik", "DERINLIK"}, // only Turkish dots the capital
        {"ru", "Глубина (км)", "ГЛУБИНА (КМ)"},
        {"fr", "Réglages", "RÉGLAGES"},
    };
    for (const auto& [lang, text, upper] : cases) {
        i18n.setLanguage(lang);
        EXPECT_EQ(i18n.upper(QString::fromUtf8(text)), QString::fromUtf8(upper)) << lang << " " << text;
    }
}

// Checks the embedded text tables against the English one: every key present, every placeholder
// kept, list shapes right, and no English left behind in another language.
#include "QtPrint.h"
#include "ui/I18n.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using ui::I18nTable;

namespace {

// The support panel is written in English and Turkish only; other languages show it in English.
const QSet<QString> SUPPORT_KEYS{"coffee_aria", "support_heading", "support_p1", "support_p2", "support_cta"};

// Only "en" and "tr" return true, so HasEveryEnglishKeyExceptTheSupportPanel requires every other
// language to lack all five SUPPORT_KEYS rather than merely allowing them to be missing.
bool hasSupportTexts(const QString& lang)
{
    return lang == "en" || lang == "tr";
}

QSet<QString> placeholders(const QString& text)
{
    // A name must start with a letter or underscore, so "{1}" and "{ a }" do not count. Names are
    // collected into a set, so "{n} of {n}" yields only n, and placeholders that are reordered or
    // repeated still compare equal. In "{{a}}" only the inner "{a}" matches.
    static const QRegularExpression pattern(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
    QSet<QString> names;
    for (const auto& match : pattern.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// A format such as "{start}-{end} {month} {year}" may rightly read the same in another language.
QString withoutPlaceholders(QString text)
{
    // This is the same pattern without the capture group. For example, "{start}-{end} {month}
    // {year}" becomes "-  ", which is 3 characters.
    static const QRegularExpression pattern(R"(\{[A-Za-z_][A-Za-z0-9_]*\})");
    return text.remove(pattern);
}

// Every text of a value: the text itself, the list entries, or each tour step's title and body.
QStringList textsOf(const QVariant& value)
{
    // A text gives one entry. A string list gives its entries in order. Anything else is read as a
    // list of step maps, giving title then body for each step, so a 10-step tour gives 20 texts.
    // An invalid QVariant, as for a key English lacks, gives an empty list.
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    QStringList out;
    for (const QVariant& step : value.toList())
        out << step.toMap().value("title").toString() << step.toMap().value("body").toString();
    return out;
}

// Each test runs once per language code. english_ is loaded once for the whole suite and shared by
// every test, so tests read it and never change it.
class I18nTables : public ::testing::TestWithParam<QString>
{
  protected:
    static void SetUpTestSuite() { english_ = ui::loadEmbeddedI18nTable(u"en"); }
    static I18nTable english_;
};

// The definition leaves the table empty until SetUpTestSuite fills it, before the first test of
// the suite runs.
I18nTable I18nTables::english_;

} // namespace

// The other tests measure every language against this table, so a change to its shape here changes
// what every language must match.
TEST(I18nEnglishTable, HoldsEveryKeyWithItsShape)
{
    const I18nTable en = ui::loadEmbeddedI18nTable(u"en");
    // Adding or removing an English key changes this count, and every language must then follow,
    // as the key checks below require.
    EXPECT_EQ(en.size(), 286);
    EXPECT_EQ(en.value("month_short").toStringList().size(), 12);
    EXPECT_EQ(en.value("month_long").toStringList().size(), 12);
    EXPECT_EQ(en.value("tour").toList().size(), 10);
    // The support keys must exist in English, because lookups in the languages that lack them fall
    // back to English.
    for (const QString& key : SUPPORT_KEYS)
        EXPECT_TRUE(en.contains(key)) << key.toStdString();
    for (const char* key : {"moon_phase_0", "moon_phase_7", "tide_weak", "tide_moderate", "tide_strong",
                            "vr_env_room", "vr_env_dim", "vr_env_space", "vr_tab_quakes"})
        EXPECT_TRUE(en.contains(key)) << key;
}

// The check runs both ways. An English key must be present unless it is a support key in a
// language without support texts, where it must be absent. The language must also have no key that
// English lacks.
TEST_P(I18nTables, HasEveryEnglishKeyExceptTheSupportPanel)
{
    const QString lang = GetParam();
    const I18nTable table = ui::loadEmbeddedI18nTable(lang);
    // This stops at once when the language fails to load, rather than reporting every English key
    // missing one by one.
    ASSERT_FALSE(table.isEmpty());
    for (auto it = english_.cbegin(); it != english_.cend(); ++it) {
        // For "fr" and "support_p1", hasSupportTexts is false and the key is a support key, so
        // expected is false and the table must lack it. For "tr", expected is always true.
        const bool expected = hasSupportTexts(lang) || !SUPPORT_KEYS.contains(it.key());
        EXPECT_EQ(table.contains(it.key()), expected) << lang.toStdString() << ": " << it.key().toStdString();
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        EXPECT_TRUE(english_.contains(it.key()))
            << lang.toStdString() << " has extra key " << it.key().toStdString();
}

TEST_P(I18nTables, KeepsShapesAndPlaceholders)
{
    const QString lang = GetParam();
    const I18nTable table = ui::loadEmbeddedI18nTable(lang);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const std::string where = lang.toStdString() + ": " + it.key().toStdString();
        const QVariant english = english_.value(it.key());
        // This is an ASSERT because textsOf reads a value by its type. A string where English has
        // a list would pair unrelated texts by index below.
        ASSERT_EQ(it.value().typeId(), english.typeId()) << where;
        const QStringList texts = textsOf(it.value());
        const QStringList englishTexts = textsOf(english);
        // Equal counts mean the same list length or the same number of tour steps, so index i
        // pairs each text with its English counterpart.
        ASSERT_EQ(texts.size(), englishTexts.size()) << where;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(texts[i].trimmed().isEmpty()) << where << " #" << i;
            // This catches an entry whose value is its own key, which reads the same as the
            // fallback a lookup gives for a missing key.
            EXPECT_NE(texts[i], it.key()) << where;
            // Placeholders are compared as sets: the order may change and a repeat may be dropped,
            // but no English name may be lost and no new one added.
            EXPECT_EQ(placeholders(texts[i]), placeholders(englishTexts[i])) << where << " #" << i;
        }
    }
}

TEST_P(I18nTables, TourHasTenStepsAndHelpBoardKeepsItsLines)
{
    const QString lang = GetParam();
    const I18nTable table = ui::loadEmbeddedI18nTable(lang);
    const QVariantList tour = table.value("tour").toList();
    ASSERT_EQ(tour.size(), 10) << lang.toStdString();
    for (const QVariant& step : tour) {
        EXPECT_FALSE(step.toMap().value("title").toString().isEmpty());
        EXPECT_FALSE(step.toMap().value("body").toString().isEmpty());
    }
    // The headset help board matches its lines to pictograms by position.
    const QStringList lines = table.value("vr_help").toString().split('\n');
    const QStringList englishLines = english_.value("vr_help").toString().split('\n');
    // Each line is checked at the same index as its English line, and a line starting with '#'
    // must stay one that starts with '#'.
    ASSERT_EQ(lines.size(), englishLines.size()) << lang.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].startsWith('#'), englishLines[i].startsWith('#'))
            << lang.toStdString() << " line " << i;
}

// A cheap detector of English left behind in another language.
TEST_P(I18nTables, LongTextsAreTranslated)
{
    const QString lang = GetParam();
    // English is the reference, so comparing it with itself would fail on every long text.
    if (lang == "en") GTEST_SKIP() << "the reference table";
    const I18nTable table = ui::loadEmbeddedI18nTable(lang);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QStringList texts = textsOf(it.value());
        const QStringList englishTexts = textsOf(english_.value(it.key()));
        // The loop is bounded by both sizes, because KeepsShapesAndPlaceholders already reports
        // any size mismatch.
        for (qsizetype i = 0; i < texts.size() && i < englishTexts.size(); ++i)
            if (withoutPlaceholders(englishTexts[i]).size() >= 25) {
                EXPECT_NE(texts[i], englishTexts[i]) << lang.toStdString() << ": " << it.key().toStdString();
            }
    }
}

// The name generator makes the language code the instance suffix, as in
// AllLanguages/I18nTables.KeepsShapesAndPlaceholders/fr. "en" is listed too, so English passes the
// same shape checks.
INSTANTIATE_TEST_SUITE_P(AllLanguages, I18nTables,
                         ::testing::Values("tr", "en", "es", "zh", "hi", "ru", "pt", "fr"),
                         [](const auto& language) { return language.param.toStdString(); });

// A change of language in the running window: every text on screen, whether QML binds it to a
// table or C++ wrote it once (status line, statistics, selected period, headings), is written
// again in the new language at once.
#include "AppWindowRun.h"
#include "QtPrint.h"
#include "ui/I18n.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

using apptest::WAIT_MS;

QStringList textsOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) return {value.toString()};
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    return {};
}

// The texts of `from` that `to` writes differently: seeing one after the switch means a text
// stayed in the old language. Texts with placeholders are left to the checks on the models.
QSet<QString> oldLanguageOnly(const QString& from, const QString& to)
{
    const ui::I18nTable old = ui::loadEmbeddedI18nTable(from);
    const ui::I18nTable now = ui::loadEmbeddedI18nTable(to);
    QSet<QString> out;
    QSet<QString> current;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        for (const QString& text : textsOf(it.value()))
            current.insert(text.trimmed());
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        for (const QString& text : textsOf(it.value())) {
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty() || trimmed.contains(u'{') || current.contains(trimmed)) continue;
            out.insert(trimmed);
            out.insert(ui::localeForLang(from).toUpper(trimmed)); // as a heading shows it
        }
    return out;
}

// Every visible item's `text` that is one of `forbidden`, with its objectName (or its type).
QStringList visibleTextsAmong(QQuickItem* item, const QSet<QString>& forbidden)
{
    QStringList found;
    if (!item->isVisible() || item->opacity() <= 0) return found;
    const int index = item->metaObject()->indexOfProperty("text");
    if (index >= 0) {
        const QVariant value = item->metaObject()->property(index).read(item);
        if (value.typeId() == QMetaType::QString && forbidden.contains(value.toString().trimmed()))
            found << (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                   : item->objectName()) +
                         QLatin1String(": ") + value.toString();
    }
    for (QQuickItem* child : item->childItems())
        found << visibleTextsAmong(child, forbidden);
    return found;
}

} // namespace

TEST(LanguageSwitch, EveryVisibleTextFollowsAtOnce)
{
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    ui::Shell& shell = run.vellora->shell();
    const ui::I18n& i18n = run.vellora->i18n();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.stats()->statusText().contains(u'·'); }, WAIT_MS))
        << shell.stats()->statusText().toStdString();
    const QString recordCount = shell.stats()->statusLine().vars().value("n").toString();
    ASSERT_FALSE(recordCount.isEmpty());
    const char* panels[] = {"", "settingsPanel", "layersPanel", "helpPanel", "supportPanel", "aboutPanel"};

    QString from = QStringLiteral("en");
    for (const QString& to : {QStringLiteral("ru"), QStringLiteral("hi"), QStringLiteral("tr")}) {
        shell.applyLanguage(to);
        const QSet<QString> forbidden = oldLanguageOnly(from, to);
        for (const char* panel : panels) {
            if (*panel) {
                shell.panels()->togglePanel(QString::fromLatin1(panel));
                QTest::qWait(50);
            }
            const QStringList stale = visibleTextsAmong(run.window()->contentItem(), forbidden);
            EXPECT_TRUE(stale.isEmpty()) << from.toStdString() << " -> " << to.toStdString() << " with "
                                         << panel << ": " << stale.join(QLatin1String(" | ")).toStdString();
            if (*panel) shell.panels()->togglePanel(QString::fromLatin1(panel));
        }
        // What C++ wrote once: the record count stays, the period and the figures follow.
        const std::string lang = to.toStdString();
        EXPECT_EQ(shell.stats()->statusLine().key(), "status_records") << lang;
        EXPECT_EQ(shell.stats()->statusLine().vars().value("n").toString(), recordCount) << lang;
        EXPECT_EQ(shell.stats()->periodLabel(), i18n.t("last_n_days", {{"days", 7}})) << lang;
        EXPECT_TRUE(shell.stats()->statDepth().endsWith(i18n.t("unit_km").remove("{value}").trimmed()))
            << lang << ": " << shell.stats()->statDepth().toStdString();
        from = to;
    }
    shell.applyLanguage("en");
}

// A period chosen from the bar keeps its record count on the status line across a switch, and
// both the count's sentence and the selected period are written in the new language.
TEST(LanguageSwitch, AChosenMonthIsRelabelledWithItsCount)
{
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    ui::Shell& shell = run.vellora->shell();
    const ui::I18n& i18n = run.vellora->i18n();
    const int year = shell.timeline()->year();
    run.vellora->timeline().selectWholeMonth(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shell.stats()->statusLine().key() == QLatin1String("status_period_records"); },
        WAIT_MS));
    const QVariant n = shell.stats()->statusLine().vars().value("n");

    shell.applyLanguage("ru");
    EXPECT_EQ(shell.stats()->periodLabel(), i18n.formatMonthYearLabel(year, 0));
    EXPECT_EQ(shell.stats()->statusLine().key(), "status_period_records");
    EXPECT_EQ(shell.stats()->statusText(),
              i18n.t("status_period_records", {{"label", i18n.formatMonthYearLabel(year, 0)}, {"n", n}}));
    EXPECT_NE(shell.stats()->periodLabel(),
              ui::loadEmbeddedI18nTable(u"en").value("month_long").toStringList()[0] + ' ' +
                  QString::number(year));
    shell.applyLanguage("en");
}

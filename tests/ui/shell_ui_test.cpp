// The interface shell loaded from its real QML in a window, driven with real mouse and key events.
#include "QtPrint.h"
#include "ui/Shell.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <memory>

// Registers the statically linked QML module, so UiShell.qml under qrc:/qt/qml/ can be loaded with
// its types and reach the Ready status checked in ShellRun.
Q_IMPORT_QML_PLUGIN(Vellora_UiPlugin)

namespace {

// NARROW is phone-sized; only the help test uses it, because there help opens as the helpModal
// dialog, while the other tests run at the wide layout.
const QSize WIDE{1440, 900};
const QSize NARROW{390, 844};

// One run of the interface: texts, status line, shell and window over a store file.
struct ShellRun
{
    // Members are built in declaration order and destroyed in reverse, so i18n exists before
    // status and shell take it. The view is destroyed first, before the shell its QML binds to.
    ui::I18n i18n;
    ui::StatusLine status{&i18n};
    ui::Shell shell;
    QQuickView view;

    // The shell reads and writes its settings in the file at storePath. Two runs over the same
    // path therefore share persisted state, which the restart test relies on.
    ShellRun(const QString& storePath, QSize size)
        : shell(i18n, status, false, ui::SettingsStore::openFile(storePath))
    {
        // The root item follows the window size, so resizing to WIDE or NARROW chooses the layout
        // the QML shows.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Initial properties apply when setSource creates the root object, so they must be set
        // first; the QML then sees the shell as "models" from its first binding evaluation.
        view.setInitialProperties({{"models", QVariant::fromValue(&shell)}});
        view.resize(size);
        view.setSource(QUrl("qrc:/qt/qml/Vellora/Ui/UiShell.qml"));
        view.show();
        // These are EXPECTs, so a failed load is recorded and the run goes on; later item()
        // lookups then report each missing name.
        EXPECT_EQ(view.status(), QQuickView::Ready);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Items are found in the visual tree, which also holds items made by repeaters and views.
    QQuickItem* item(const QString& name) const
    {
        // Starts from the root item; a null root yields null.
        QQuickItem* found = findIn(view.rootObject(), name);
        // On a miss the failure message carries the name, and null is still returned to the
        // caller.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Depth-first in child order, with the parent checked before its children, so when two items
    // share a name the first one reached wins.
    static QQuickItem* findIn(QQuickItem* parent, const QString& name)
    {
        if (!parent) return nullptr;
        if (parent->objectName() == name) return parent;
        for (QQuickItem* child : parent->childItems())
            if (QQuickItem* found = findIn(child, name)) return found;
        return nullptr;
    }

    // Maps the item's centre into scene coordinates, which QTest uses as window coordinates; for
    // example, an item at scene (100, 40) sized 80×20 gives (140, 50).
    QPoint centreOf(const QQuickItem* it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    void click(const QString& name) { click(item(name)); }
    void click(const QQuickItem* it)
    {
        QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(it));
        // Runs the event loop briefly so bindings, visibility changes and focus moves settle
        // before the caller checks them.
        QTest::qWait(20);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        // The key goes to whichever item in the view holds active focus.
        QTest::keyClick(&view, k, mods);
        QTest::qWait(10);
    }
    QQuickItem* focused() const { return view.activeFocusItem(); }
    // An item without a "text" property yields an empty string.
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
};

class ShellUi : public ::testing::Test
{
  protected:
    // Each test gets a fresh fixture, so the store file starts absent and is removed with the
    // directory.
    QTemporaryDir dir;
    // The same path on every call, so a second start() in one test reads what the first run saved.
    QString storePath() const { return dir.filePath("store.ini"); }
    // Returned as a unique_ptr so that a test can end one run, by leaving a scope, before starting
    // the next.
    std::unique_ptr<ShellRun> start(QSize size)
    {
        auto run = std::make_unique<ShellRun>(storePath(), size);
        return run;
    }
};

// Walks up the parent chain. The item itself counts as inside, and a null item is inside nothing.
bool isInside(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it == ancestor) return true;
    return false;
}

} // namespace

TEST_F(ShellUi, ExpandingSettingsCollapsesHelp)
{
    auto run = start(WIDE);
    // Help begins collapsed; one click on its collapse control opens it.
    run->click("helpPanelCollapse");
    EXPECT_TRUE(run->item("helpPanel")->property("expanded").toBool());
    EXPECT_TRUE(run->item("helpBody")->isVisible());

    // The panels behave as an accordion: opening settings closes help.
    run->click("settingsPanelCollapse");
    EXPECT_TRUE(run->item("settingsPanel")->property("expanded").toBool());
    EXPECT_FALSE(run->item("helpPanel")->property("expanded").toBool());
    EXPECT_FALSE(run->item("helpBody")->isVisible());
    EXPECT_TRUE(run->item("magFilterMin")->isVisible());
}

TEST_F(ShellUi, MagnitudeMinimumDraggedToTheTopStopsAtTheGap)
{
    auto run = start(WIDE);
    run->click("settingsPanelCollapse");
    QQuickItem* range = run->item("magRange");
    QQuickItem* minHandle = run->item("magFilterMin");
    // The handle centre can travel only over width − handleSize. For example, width 300 and
    // handleSize 20 give a 280 track, and magnitude 5 maps to x = 10 + 0.5 × 280 = 150.
    const double handle = range->property("handleSize").toDouble();
    const double track = range->width() - handle;
    auto sceneAt = [&](double magnitude) {
        return range->mapToScene(QPointF(handle / 2 + magnitude / 10 * track, range->height() / 2)).toPoint();
    };

    // The press lands on the handle itself, then small moves let the drag follow. The loop reaches
    // 9.0, since 10.0 exceeds 9.9, and the release happens at 9.9.
    QTest::mousePress(&run->view, Qt::LeftButton, {}, run->centreOf(minHandle));
    for (double m = 1.0; m <= 9.9; m += 1.0)
        QTest::mouseMove(&run->view, sceneAt(m));
    QTest::mouseMove(&run->view, sceneAt(9.9));
    QTest::mouseRelease(&run->view, Qt::LeftButton, {}, sceneAt(9.9));
    QTest::qWait(20);

    // The minimum stops 0.2 below the maximum of 10.0 instead of reaching 9.9.
    EXPECT_DOUBLE_EQ(run->shell.quakeDisplay()->minMagnitude(), 9.8);
    EXPECT_DOUBLE_EQ(run->shell.quakeDisplay()->maxMagnitude(), 10.0);
    EXPECT_EQ(run->text("magVal"), QString("9.8 – 10.0"));
    // The handle's x is its left edge, so 9.8 sits at 0.98 of the track; the fill spans 0.2 / 10 =
    // 0.02 of it.
    EXPECT_NEAR(minHandle->x(), 0.98 * track, 0.5);
    QQuickItem* fill = run->item("magRangeFill");
    EXPECT_NEAR(fill->width(), 0.02 * track, 0.5);
}

TEST_F(ShellUi, ChoosingTheSelectedOptionAgainIsAChangeOnlyForALiveWindow)
{
    auto run = start(WIDE);
    // Calls ListView's itemAtIndex, which gives null for a row whose delegate is not instantiated.
    auto rowOf = [&](const char* list, int index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(run->item(list), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, index));
        return row;
    };

    // The year list: the year already shown again closes the list, nothing else.
    ui::ChoiceList* years = run->shell.yearChoice();
    QSignalSpy yearChosen(years, &ui::ChoiceList::chosen);
    run->click("yearSelectBtn");
    ASSERT_TRUE(run->item("yearSelectMenu")->isVisible());
    EXPECT_TRUE(run->item("selectBackdrop")->isVisible());
    // Re-picking the shown year closes the menu and its backdrop without emitting chosen.
    run->click(rowOf("yearSelectList", years->currentIndex()));
    EXPECT_FALSE(run->item("yearSelectMenu")->isVisible());
    EXPECT_FALSE(run->item("selectBackdrop")->isVisible());
    EXPECT_EQ(yearChosen.count(), 0);

    // The time-range list: the live window already named is loaded again.
    ui::ChoiceList* feeds = run->shell.feedChoice();
    QSignalSpy chosen(feeds, &ui::ChoiceList::chosen);
    run->click("feedSelectBtn");
    // For the time range, the same pick is emitted again, so the already selected "all_week"
    // reloads.
    run->click(rowOf("feedSelectList", feeds->currentIndex()));
    EXPECT_FALSE(run->item("feedSelectMenu")->isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QString("all_week"));

    run->click("feedSelectBtn");
    // Row 0 holds "all_day"; the label then follows the list's current text.
    run->click(rowOf("feedSelectList", 0));
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), QString("all_day"));
    EXPECT_EQ(run->text("feedSelectLabel"), feeds->currentText());

    // A period that is no live window: no option is selected and the list says so.
    feeds->setNoneText("feed_custom");
    EXPECT_EQ(feeds->currentIndex(), -1);
    EXPECT_EQ(run->text("feedSelectLabel"), QString("Custom period"));
    // The label is retranslated when the language changes; English is then restored.
    run->shell.applyLanguage("fr");
    EXPECT_EQ(run->text("feedSelectLabel"), QString("Période personnalisée"));
    run->shell.applyLanguage("en");
}

TEST_F(ShellUi, EndThenEnterInTheYearListPicksTheLastYear)
{
    auto run = start(WIDE);
    ui::ChoiceList* years = run->shell.yearChoice();
    QSignalSpy chosen(years, &ui::ChoiceList::chosen);

    run->click("yearSelectBtn");
    ASSERT_TRUE(run->item("yearSelectMenu")->isVisible());
    // End moves to the last row and Return picks it. That row holds FIRST_YEAR, and focus goes
    // back to the button that opened the menu.
    run->key(Qt::Key_End);
    run->key(Qt::Key_Return);

    EXPECT_FALSE(run->item("yearSelectMenu")->isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), years->values().constLast());
    EXPECT_EQ(years->currentValue(), QString::number(ui::FIRST_YEAR));
    EXPECT_EQ(run->focused(), run->item("yearSelectBtn"));
}

TEST_F(ShellUi, TabCyclesInsideTheHelpDialogAndFocusReturnsToItsButton)
{
    auto run = start(NARROW);
    QQuickItem* helpToggle = run->item("helpToggle");
    run->click(helpToggle);
    QQuickItem* modal = run->item("helpModal");
    ASSERT_TRUE(modal->isVisible());
    // Opening the dialog moves focus to its close button.
    EXPECT_EQ(run->focused(), run->item("helpCloseBtn"));
    EXPECT_TRUE(isInside(run->item("helpModalBody"), run->item("tourRestartBtn")));

    for (int i = 0; i < 5; ++i) {
        run->key(Qt::Key_Tab);
        EXPECT_TRUE(isInside(modal, run->focused())) << "Tab " << i;
    }
    // Two controls: the close button and the tour button; five Tabs end on the tour button.
    EXPECT_EQ(run->focused(), run->item("tourRestartBtn"));
    // Backtab goes from the tour button back to close, then wraps around to the tour button.
    run->key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(run->focused(), run->item("helpCloseBtn"));
    run->key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(run->focused(), run->item("tourRestartBtn"));

    // Escape closes the dialog and hands focus back to the toggle that opened it.
    run->key(Qt::Key_Escape);
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(run->focused(), helpToggle);
}

TEST_F(ShellUi, SwitchingLanguageKeepsStateAndRetranslatesTheDayRange)
{
    auto run = start(WIDE);
    // English is set first so that the label reads "7 days".
    run->shell.applyLanguage("en");
    run->click("settingsPanelCollapse");
    EXPECT_EQ(run->text("trailLengthVal"), QString("7 days"));

    QQuickItem* trail = run->item("trailLength");
    // A click at 10% of the slider lands past the default of 7 days.
    QTest::mouseClick(&run->view, Qt::LeftButton, {},
                      trail->mapToScene(QPointF(trail->width() * 0.1, trail->height() / 2)).toPoint());
    const int days = run->shell.time()->dayTrailLength();
    EXPECT_GT(days, 7);
    run->click("depthScaleExaggerated");
    EXPECT_EQ(run->shell.globe()->depthScaleMode(), QString("exaggerated"));

    // Switching to French must keep the trail length, the depth mode and the expanded panel. Only
    // the other language's button stays visible.
    run->click("langBtn_fr");
    EXPECT_EQ(run->shell.language()->currentLang(), QString("fr"));
    EXPECT_EQ(run->text("trailLengthVal"), QString("%1 %2").arg(days).arg(run->i18n.t("unit_days")));
    EXPECT_NE(run->i18n.t("unit_days"), QString("days"));
    EXPECT_EQ(run->text("depthScaleHint"), run->i18n.t("settings_depthscale_hint_exaggerated"));
    EXPECT_EQ(run->shell.time()->dayTrailLength(), days);
    EXPECT_EQ(run->item("trailLength")->property("value").toInt(), days);
    EXPECT_TRUE(run->item("settingsPanel")->property("expanded").toBool());
    EXPECT_FALSE(run->item("langBtn_fr")->isVisible());
    EXPECT_TRUE(run->item("langBtn_en")->isVisible());
}

TEST_F(ShellUi, AfterARestartTheLanguagePersistsAndEverySliderShowsItsDefault)
{
    {
        auto run = start(WIDE);
        run->click("settingsPanelCollapse");
        run->click("langBtn_es");
        QQuickItem* opacity = run->item("globeOpacityRange");
        QTest::mouseClick(
            &run->view, Qt::LeftButton, {},
            opacity->mapToScene(QPointF(opacity->width() * 0.9, opacity->height() / 2)).toPoint());
        // Clicking the minimum handle gives it focus, and End sends it to the top of its range.
        run->click("magFilterMin");
        run->key(Qt::Key_End);
        // Both values have really changed, so the defaults seen after the restart are a reset, not
        // leftovers.
        EXPECT_NE(run->shell.globe()->globeOpacity(), ui::DEFAULT_GLOBE_OPACITY);
        EXPECT_NE(run->shell.quakeDisplay()->minMagnitude(), 0.0);
    }

    auto run = start(WIDE);
    EXPECT_EQ(run->shell.language()->currentLang(), QString("es"));
    run->click("settingsPanelCollapse");
    // Each slider's value must equal its default within 1e-9, while the language chosen before the
    // restart is kept.
    const std::pair<const char*, double> defaults[] = {
        {"magFilterMin", 0.0}, {"magFilterMax", 10.0},      {"trailLength", 7},     {"quakeSize", 1},
        {"rotSpeed", 0.0},     {"globeOpacityRange", 0.25}, {"earthTexRange", 0.2}, {"backDarken", 0.1},
    };
    for (const auto& [name, value] : defaults)
        EXPECT_NEAR(run->item(name)->property("value").toDouble(), value, 1e-9) << name;
    EXPECT_EQ(run->text("magVal"), QString("0.0 – 10.0"));
    EXPECT_EQ(run->text("trailLengthVal"), QString("7 %1").arg(run->i18n.t("unit_days")));
    EXPECT_TRUE(run->item("quakeSizeAutoToggle")->property("checked").toBool());
    EXPECT_TRUE(run->item("depthScaleReal")->property("checked").toBool());
}

TEST_F(ShellUi, FlatMapPinsTheGlobeOnlyRowsAndKeepsTheUsersValues)
{
    auto run = start(WIDE);
    run->shell.applyLanguage("en");
    run->click("settingsPanelCollapse");
    ui::GlobeSettings& settings = *run->shell.globe();
    // Values are set on the settings object, not through the UI, so the labels must follow the
    // model.
    settings.setRotationSpeed(0.12);
    settings.setBackDarken(0.3);

    // Flat mode shows rotation pinned to 0.00 and back darkening to 1.00, and disables the
    // rotation row, while the stored values stay unchanged.
    settings.setFlatMode(true);
    EXPECT_EQ(run->text("rotVal"), QString("0.00"));
    EXPECT_EQ(run->text("backDarkenVal"), QString("1.00"));
    EXPECT_DOUBLE_EQ(run->item("rotSpeed")->property("value").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(run->item("backDarken")->property("value").toDouble(), 1.0);
    EXPECT_FALSE(run->item("rowRotSpeed")->isEnabled());
    EXPECT_DOUBLE_EQ(settings.rotationSpeed(), 0.12) << "the user's value stays underneath";

    // Leaving flat mode shows the user's 0.12 and 0.30 again and enables the rotation row.
    settings.setFlatMode(false);
    EXPECT_EQ(run->text("rotVal"), QString("0.12"));
    EXPECT_EQ(run->text("backDarkenVal"), QString("0.30"));
    EXPECT_TRUE(run->item("rowRotSpeed")->isEnabled());
}

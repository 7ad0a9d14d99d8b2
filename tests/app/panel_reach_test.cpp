// Every control of every panel within the user's reach, through the real window: by the wheel, by
// a drag and by the keyboard, at the window's smallest wide size, a common laptop size and a phone,
// in languages with long words; and the keyboard's own rules (one stop per list and grid, Enter
// and Space alike, Escape closing what is on top, a name for every stop).
#include "AppWindowRun.h"

#include "ui/InfoBoxModel.h"
#include "ui/LanguageModel.h"
#include "ui/LayersModel.h"
#include "ui/PanelState.h"
#include "ui/TimelineModel.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

namespace {

QRectF sceneRect(QQuickItem* item, QRectF local = {})
{
    if (local.isNull()) local = QRectF(0, 0, item->width(), item->height());
    return item->mapRectToScene(local);
}

// The part of `local` (item coordinates; the whole item when empty) the user can see: cut by every
// clipping ancestor and the window, empty when the item or an ancestor is hidden or transparent.
QRectF shownRect(QQuickItem* item, QRectF local = {})
{
    if (!item->isVisible() || item->opacity() <= 0) return {};
    QRectF r = sceneRect(item, local);
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->opacity() <= 0) return {};
        if (p->clip()) r = r.intersected(sceneRect(p));
    }
    return r.intersected(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
}

bool fullyShown(QQuickItem* item, QRectF local = {})
{
    const QRectF full = sceneRect(item, local);
    const QRectF shown = shownRect(item, local);
    return !shown.isEmpty() && shown.width() >= full.width() - 1 && shown.height() >= full.height() - 1;
}

// The Tab stops under `root` as the window offers them: shown, enabled and taking Tab.
void collectStops(QQuickItem* root, std::vector<QQuickItem*>& out)
{
    if (!root->isVisible() || !root->isEnabled()) return;
    if (root->activeFocusOnTab()) out.push_back(root);
    for (QQuickItem* child : root->childItems())
        collectStops(child, out);
}

QQuickItem* flickableIn(QQuickItem* root)
{
    if (root->inherits("QQuickFlickable")) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = flickableIn(child)) return found;
    return nullptr;
}

void wheelAt(QQuickWindow* window, QPointF at, int angleDeltaY)
{
    QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

// A slow drag by dy pixels, held still before the release so that it leaves no fling behind.
void dragBy(QQuickWindow* window, QPoint from, int dy)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(window, from + QPoint(0, dy * i / 8), 20);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy), 300);
}

enum class Way { Wheel, Drag };

// Moves the scrolling area under `at` by wheel or drag, towards `target` until it is whole in view.
bool reachBy(Way way, QQuickWindow* window, QPoint at, int travel, QQuickItem* target, QRectF local = {})
{
    for (int step = 0; step < 60; ++step) {
        if (fullyShown(target, local)) return true;
        const QRectF full = sceneRect(target, local);
        const bool below = full.center().y() > at.y();
        if (way == Way::Wheel)
            wheelAt(window, at, below ? -120 : 120);
        else
            dragBy(window, at, below ? -travel : travel);
    }
    return fullyShown(target, local);
}

// Tab until `target` has the focus; false when a whole cycle passes without it.
bool tabTo(QQuickWindow* window, QQuickItem* target)
{
    for (int i = 0; i < 300; ++i) {
        if (target->hasActiveFocus()) return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return target->hasActiveFocus();
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

QAccessible::Role accessibleRole(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->role() : QAccessible::NoRole;
}

struct Case
{
    QSize size;
    const char* lang;
};

} // namespace

// Each panel open in turn: every control in it and every panel header, and the panel's last
// line, come into view by wheel, by drag and by Tab (Page Down for the last line), at every size
// and in languages whose words run long.
TEST(PanelReach, EveryControlOfEveryPanelByWheelDragAndKeyboard)
{
    Window run(SMALL_WINDOW);
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    ui::PanelState* panels = run.vellora->shell().panels();
    const Case cases[] = {{{900, 600}, "en"},  {{900, 600}, "ru"},  {{900, 600}, "hi"},
                          {{1440, 900}, "en"}, {{1440, 900}, "ru"}, {{1440, 900}, "hi"},
                          {{390, 844}, "en"},  {{390, 844}, "ru"},  {{390, 844}, "hi"}};
    for (const Case& c : cases) {
        window->resize(c.size);
        run.vellora->shell().applyLanguage(QString::fromLatin1(c.lang));
        QTest::qWait(300);
        const bool narrow = c.size.width() <= 768;
        const QStringList names =
            narrow ? QStringList{"settingsPanel", "layersPanel", "aboutPanel", "supportPanel"}
                   : QStringList{"aboutPanel",  "guidesPanel", "settingsPanel",
                                 "layersPanel", "helpPanel",   "supportPanel"};
        for (const QString& name : names) {
            const std::string where = name.toStdString() + " at " + std::to_string(c.size.width()) + "x" +
                                      std::to_string(c.size.height()) + " in " + c.lang;
            if (narrow)
                panels->toggleNarrowPanel(name);
            else if (panels->expandedPanel() != name)
                panels->togglePanel(name);
            QTest::qWait(150);
            QQuickItem* panel = run.item(name.toLatin1().constData());
            ASSERT_TRUE(panel) << where;
            if (!panel->isVisible()) continue; // the support panel where support is off
            // The scrolling area: the right column, or the narrow sheet's own body.
            QQuickItem* column = narrow ? flickableIn(panel) : run.item("rightColumn");
            ASSERT_TRUE(column) << where;
            std::vector<QQuickItem*> targets;
            collectStops(narrow ? panel : column, targets);
            ASSERT_FALSE(targets.empty()) << where;
            QQuickItem* body = panel->property("contentColumn").value<QQuickItem*>();
            ASSERT_TRUE(body) << where;
            const QRectF lastLine(0, std::max(0.0, body->height() - 16), body->width(),
                                  std::min(16.0, body->height()));

            // Wheel and drag on the column's left edge (a panel's margin, on its pointer shield).
            const QRectF view = shownRect(column);
            ASSERT_FALSE(view.isEmpty()) << where;
            const QPoint at(int(view.left() + (narrow ? 3 : 4)), int(view.center().y()));
            const int travel = int(std::min(200.0, view.height() / 3));
            for (QQuickItem* target : targets)
                EXPECT_TRUE(reachBy(Way::Wheel, window, at, travel, target))
                    << where << ": " << qPrintable(target->objectName()) << " not reached by the wheel";
            EXPECT_TRUE(reachBy(Way::Wheel, window, at, travel, body, lastLine)) << where << ": end by wheel";
            // The drag goes to the far end and back to the first control.
            EXPECT_TRUE(reachBy(Way::Drag, window, at, travel, body, lastLine)) << where << ": end by drag";
            EXPECT_TRUE(reachBy(Way::Drag, window, at, travel, targets.front()))
                << where << ": " << qPrintable(targets.front()->objectName()) << " not reached by a drag";
            // The globe saw none of it: no press, no wheel went through the panel.
            EXPECT_FALSE(run.vellora->view().flightRunning()) << where;

            // Tab onto each control shows it; Page Down from the last one shows the panel's end.
            for (QQuickItem* target : targets) {
                ASSERT_TRUE(tabTo(window, target)) << where << ": " << qPrintable(target->objectName());
                EXPECT_TRUE(fullyShown(target))
                    << where << ": " << qPrintable(target->objectName()) << " focused out of view";
            }
            for (int i = 0; i < 30 && !fullyShown(body, lastLine); ++i)
                QTest::keyClick(window, Qt::Key_PageDown);
            EXPECT_TRUE(fullyShown(body, lastLine)) << where << ": end by Page Down";
            run.grab(qPrintable(QStringLiteral("reach-%1x%2-%3-%4.png")
                                    .arg(c.size.width())
                                    .arg(c.size.height())
                                    .arg(QLatin1String(c.lang), name)));
        }
        if (narrow) panels->closeNarrowPanels();
    }
    // Reached is not only seen: at the smallest wide size the last layer row, brought up by the
    // wheel, takes a click, and the same row focused by Tab takes Enter.
    window->resize(SMALL_WINDOW);
    run.vellora->shell().applyLanguage(QStringLiteral("en"));
    if (run.vellora->shell().panels()->expandedPanel() != "layersPanel") panels->togglePanel("layersPanel");
    QTest::qWait(300);
    ui::LayersModel* layers = run.vellora->shell().layers();
    const QVariantList rows = layers->property("rows").toList();
    ASSERT_FALSE(rows.isEmpty());
    const QString lastSwitch = rows.back().toMap().value("switchId").toString();
    QQuickItem* lastRow = run.item(lastSwitch.toLatin1().constData());
    ASSERT_TRUE(lastRow);
    const QRectF view = shownRect(run.item("rightColumn"));
    ASSERT_TRUE(
        reachBy(Way::Wheel, window, QPoint(int(view.left() + 4), int(view.center().y())), 150, lastRow));
    const bool before = layers->isOn(lastSwitch);
    QTest::mouseClick(window, Qt::LeftButton, {}, sceneRect(lastRow).center().toPoint());
    EXPECT_NE(layers->isOn(lastSwitch), before) << "the click on " << lastSwitch.toStdString();
    ASSERT_TRUE(tabTo(window, lastRow));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(layers->isOn(lastSwitch), before) << "Enter on " << lastSwitch.toStdString();
}

// The Tab cycle at a laptop size: few stops, each one shown when it has the focus and named for a
// screen reader with a role.
TEST(PanelReach, TabCycleIsShortEveryStopShownAndNamed)
{
    Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    QAccessible::setActive(true);
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem* first = window->activeFocusItem();
    ASSERT_TRUE(first);
    std::vector<QQuickItem*> stops{first};
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* now = window->activeFocusItem();
        ASSERT_TRUE(now);
        if (now == first) break;
        stops.push_back(now);
    }
    QStringList order;
    for (QQuickItem* stop : stops)
        order << stop->objectName() + ":" + QString::fromLatin1(stop->metaObject()->className());
    EXPECT_LE(stops.size(), 40u) << qPrintable(order.join(", "));
    EXPECT_EQ(window->activeFocusItem(), first) << "the cycle closes";
    for (QQuickItem* stop : stops) {
        stop->forceActiveFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        const QString label =
            stop->objectName() + " (" + QString::fromLatin1(stop->metaObject()->className()) + ")";
        EXPECT_TRUE(fullyShown(stop)) << qPrintable(label) << " focused out of view";
        EXPECT_FALSE(accessibleName(stop).trimmed().isEmpty()) << qPrintable(label) << " has no name";
        const QAccessible::Role role = accessibleRole(stop);
        EXPECT_TRUE(role != QAccessible::NoRole && role != QAccessible::Client) << qPrintable(label);
    }
    // The lists and the month grid are one stop each (a list hands its focus to its current row).
    for (const char* grid : {"timeline-months", "recentList"}) {
        QQuickItem* item = run.item(grid);
        ASSERT_TRUE(item) << grid;
        if (item->isVisible()) {
            const auto inside = [item](QQuickItem* stop) { return stop == item || item->isAncestorOf(stop); };
            EXPECT_EQ(std::count_if(stops.begin(), stops.end(), inside), 1)
                << grid << ": " << qPrintable(order.join(", "));
        }
    }
}

// Enter and Space both press a button, the arrows move inside the month grid and Enter chooses
// its cell; Escape closes what lies on top, one thing at a time, a narrow window's sheet too.
TEST(PanelReach, EnterSpaceAndEscape)
{
    Window run;
    ASSERT_TRUE(run.ready());
    QQuickWindow* window = run.window();
    ui::PanelState* panels = run.vellora->shell().panels();

    QQuickItem* zoomIn = run.item("toolZoomIn");
    ASSERT_TRUE(zoomIn);
    QSignalSpy clicked(zoomIn, SIGNAL(clicked()));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        zoomIn->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, key);
    }
    EXPECT_EQ(clicked.count(), 3);
    EXPECT_EQ(run.vellora->shell().timeline()->playDirection(), 0) << "Space pressed the button only";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));

    // A dialog over the information box: the first Escape closes the dialog, the next the box.
    const int ridgecrest = run.recordOf("Ridgecrest");
    ASSERT_GE(ridgecrest, 0);
    QTest::mouseClick(window, Qt::LeftButton, {}, run.screenPointOf(ridgecrest).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().shown(); }, WAIT_MS));
    panels->openModal("licenseModal");
    QTest::qWait(150);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(panels->modal(), "");
    EXPECT_TRUE(run.box().shown());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.box().shown(); }, WAIT_MS));

    // The recent list: Down moves its current row, Up at the top stays in the list and turns
    // no globe, Enter opens the row's quake.
    QQuickItem* list = run.item("recentList");
    ASSERT_TRUE(list && list->isVisible());
    list->forceActiveFocus(Qt::TabFocusReason);
    list->setProperty("currentIndex", 0);
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
    EXPECT_EQ(run.vellora->view().camera().rotateDrag.rotVelX, 0);
    EXPECT_EQ(run.vellora->view().camera().rotateDrag.rotVelY, 0);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.vellora->selection().hasSelection(); }, WAIT_MS));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.box().shown(); }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));

    // The month grid: Right moves the cursor one month on, Enter chooses that month.
    QQuickItem* grid = run.item("timeline-months");
    ASSERT_TRUE(grid);
    grid->forceActiveFocus(Qt::TabFocusReason);
    grid->setProperty("cursorMonth", 0);
    grid->setProperty("cursorWeek", -1);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(grid->property("cursorMonth").toInt(), 1);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return run.vellora->shell().timeline()->property("monthMarks").toList().value(1).toBool(); },
        WAIT_MS));

    // A narrow sheet with the focus inside: Escape closes it.
    window->resize(390, 844);
    QTest::qWait(300);
    panels->toggleNarrowPanel("settingsPanel");
    QTest::qWait(150);
    QQuickItem* close = run.item("settingsClose");
    ASSERT_TRUE(close);
    close->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(panels->narrowPanel(), "");
}

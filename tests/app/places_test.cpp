// Places through the real window: Ctrl+K, typing, the keys of the result list, a press on a row,
// the flight to a place, the list in other languages, and the place labels close to the globe.
#include "AppWindowRun.h"

#include "places/PlaceSearch.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

namespace {

// Each test builds its own SearchRun, so every test starts from a fresh window at its chosen size.
struct SearchRun : Window
{
    explicit SearchRun(QSize size = SMALL_WINDOW) : Window(size, true) {} // flights take one tick

    ui::PlaceSearchModel& search() { return vellora->places().search(); }
    // Gives false both when no item has that name and when the item is hidden. A wait for a list
    // to go away therefore passes in either case.
    bool visible(const char* name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Names are read from the model in hit order. The tests compare first(), so the ranking is
    // what they check.
    QStringList rowNames()
    {
        QStringList names;
        for (const ui::PlaceHit& hit : search().hits())
            names << hit.name;
        return names;
    }
    // Ctrl+K comes first, and typing waits until searchInput holds the focus; otherwise the keys
    // would go to whatever had the focus before. A failed ASSERT inside this helper returns only
    // from the helper, so the calling test carries on with its next step.
    void openAndType(const char* text)
    {
        QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
        QQuickItem* field = item("searchInput");
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, WAIT_MS));
        // Each character is sent as its own key click. This is why the tests type only plain
        // lowercase letters.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window(), *c);
        // Returns only once the result list shows, so the caller can read hits() straight away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return visible("searchResults"); }, WAIT_MS));
    }
    // The point of the globe at (lat, lon) faces the camera.
    double facing(double lat, double lon)
    {
        // The surface point is mapped through quakeGroup's world matrix, so the globe's current
        // rotation counts. The matrix is refreshed first. The dot of the two unit vectors is the
        // cosine of the angle between the place and the camera direction. For example, the 0.99
        // the tests demand means within about 8.1 degrees of dead centre.
        gfx::Node& group = *vellora->world().scene.quakeGroup;
        group.updateWorldMatrix();
        const QVector3D p = group.worldMatrix.map(geo::surfacePoint(lat, lon));
        return QVector3D::dotProduct(p.normalized(), vellora->world().scene.camera.position.normalized());
    }
    // Only labels that are both published and marked visible count. Their texts are what
    // contains("Istanbul") looks for.
    QStringList shownPlaceLabels()
    {
        QStringList texts;
        for (const places::PlaceLabelView& v : vellora->places().labels().published())
            if (v.visible) texts << v.text;
        return texts;
    }
};

} // namespace

TEST(PlaceSearch, CtrlKTypingKeysAndTheFlightToAPlace)
{
    SearchRun run;
    ASSERT_TRUE(run.ready());
    EXPECT_FALSE(run.visible("searchResults"));
    run.openAndType("ist");
    ASSERT_FALSE(run.rowNames().isEmpty());
    EXPECT_EQ(run.rowNames().first(), "Istanbul");
    EXPECT_EQ(run.search().hits().front().sub, QString::fromUtf8("Turkey"));
    EXPECT_EQ(run.search().highlighted(), 0) << "typing highlights the first hit";

    // Down and Up move the highlight and wrap at both ends.
    QTest::keyClick(run.window(), Qt::Key_Down);
    EXPECT_EQ(run.search().highlighted(), 1);
    QTest::keyClick(run.window(), Qt::Key_Up);
    QTest::keyClick(run.window(), Qt::Key_Up);
    // The first Up moves from 1 back to 0. The second wraps to the last row, so with 5 hits it
    // lands on 4.
    EXPECT_EQ(run.search().highlighted(), int(run.rowNames().size()) - 1);
    QTest::keyClick(run.window(), Qt::Key_Down);
    // Down from the last row wraps back to the first.
    EXPECT_EQ(run.search().highlighted(), 0);
    EXPECT_FALSE(run.vellora->view().flightRunning()) << "the arrows stay in the list, the globe keeps still";

    // Escape closes and empties the field.
    QTest::keyClick(run.window(), Qt::Key_Escape);
    EXPECT_FALSE(run.search().open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.visible("searchResults"); }, WAIT_MS));
    EXPECT_EQ(run.item("searchInput")->property("text").toString(), "");

    // Enter goes to the first hit: the globe turns to Istanbul at the closest zoom.
    run.openAndType("istanbul");
    // Enter flies to the highlighted hit, which is the first one after typing. The field closes at
    // once, before the flight ends.
    QTest::keyClick(run.window(), Qt::Key_Return);
    EXPECT_FALSE(run.search().open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));
    EXPECT_GT(run.facing(41.01, 28.96), 0.99);
    // The camera's distance from the globe's centre must equal baseZoomRailMin(0) to within 1e-3.
    EXPECT_NEAR(run.vellora->world().scene.camera.position.length(), interact::baseZoomRailMin(0), 1e-3);

    // No hits: one inert row; Enter does nothing.
    run.openAndType("qxzqxz");
    EXPECT_TRUE(run.search().noResults());
    EXPECT_TRUE(run.visible("searchNoResults"));
    // The camera position is taken before Enter, so an exact comparison afterwards proves the
    // inert row moved nothing.
    const QVector3D before = run.vellora->world().scene.camera.position;
    QTest::keyClick(run.window(), Qt::Key_Return);
    EXPECT_FALSE(run.vellora->view().flightRunning());
    EXPECT_EQ(run.vellora->world().scene.camera.position, before);
    // Escape empties the field as well. Without it, the next openAndType would append "lima" to
    // "qxzqxz".
    QTest::keyClick(run.window(), Qt::Key_Escape);

    // A press on a row flies there, although the press takes the focus from the field.
    run.openAndType("lima");
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.visible("searchRow0"); }, WAIT_MS));
    EXPECT_EQ(run.rowNames().first(), "Lima");
    // Clicks the centre of the first row. The click draws the focus away from the field, yet the
    // flight must still start.
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("searchRow0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.vellora->view().flightRunning(); }, WAIT_MS));
    EXPECT_GT(run.facing(-12.05, -77.05), 0.99);
    EXPECT_FALSE(run.search().open());
}

TEST(PlaceSearch, TheToolboxMagnifierOpensAndClosesTheField)
{
    {
        // A narrow strip has no room for the magnifier: the field stays shown beside the legend.
        SearchRun narrow(QSize(390, 844));
        ASSERT_TRUE(narrow.ready());
        // At a phone width the magnifier is absent and the field is already showing.
        EXPECT_FALSE(narrow.visible("toolSearch"));
        EXPECT_TRUE(narrow.visible("searchPanel"));
    }
    for (const QSize size : {SMALL_WINDOW, QSize(1440, 900)}) {
        // Tags any failure inside the loop with the window width.
        SCOPED_TRACE(size.width());
        SearchRun run(size);
        ASSERT_TRUE(run.ready());
        QQuickItem* button = run.item("toolSearch");
        ASSERT_TRUE(button && button->isVisible());
        EXPECT_FALSE(run.visible("searchPanel")) << "the field waits for the magnifier";
        EXPECT_FALSE(button->property("active").toBool());

        QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolSearch"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.item("searchInput")->hasActiveFocus(); }, WAIT_MS));
        EXPECT_TRUE(run.visible("searchPanel"));
        EXPECT_TRUE(button->property("active").toBool());
        run.grab(size.width() < 1000 ? "search-open-small.png" : "search-open.png");

        // A slow press: the field's close on losing focus comes first, the click still closes.
        QTest::mousePress(run.window(), Qt::LeftButton, {}, run.centreOf("toolSearch"));
        QTest::qWait(300);
        QTest::mouseRelease(run.window(), Qt::LeftButton, {}, run.centreOf("toolSearch"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.visible("searchPanel"); }, WAIT_MS));
        // The extra wait gives any reopening a chance to show before open() and active are
        // checked.
        QTest::qWait(300);
        EXPECT_FALSE(run.search().open());
        EXPECT_FALSE(button->property("active").toBool());

        // Again, and closed by a quick click.
        QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolSearch"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.visible("searchPanel"); }, WAIT_MS));
        // A second quick click on the magnifier closes the field it opened.
        QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf("toolSearch"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.visible("searchPanel"); }, WAIT_MS));
        QTest::qWait(300);
        EXPECT_FALSE(run.search().open());
    }
}

TEST(PlaceSearch, TheListSpeaksTheInterfaceLanguage)
{
    SearchRun run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    const places::Gazetteer* gazetteer = run.vellora->places().gazetteer();
    ASSERT_TRUE(gazetteer);
    // The expected row comes from the gazetteer's own entry for "istanbul", through placeName in
    // each language, so the test holds no translations of its own.
    const places::PlaceEntry& istanbul =
        gazetteer->all[std::size_t(places::searchPlaces(*gazetteer, "istanbul")[0])];
    for (const char* lang : {"hi", "zh"}) {
        run.vellora->shell().applyLanguage(QString::fromLatin1(lang));
        run.openAndType("ist");
        ASSERT_FALSE(run.rowNames().isEmpty());
        EXPECT_EQ(run.rowNames().first(), places::placeName(*gazetteer, istanbul, QString::fromLatin1(lang)));
        // The name must also differ from the English one, so falling back to English fails here.
        EXPECT_NE(run.rowNames().first(), "Istanbul") << lang;
        QTest::qWait(300);
        run.grab(qPrintable(QStringLiteral("search-ist-%1.png").arg(QString::fromLatin1(lang))));
        // Escape empties the field, so the next language starts from a blank search.
        QTest::keyClick(run.window(), Qt::Key_Escape);
    }
}

TEST(PlaceLabels, TownsAppearCloseToTheGlobeAndNeverOnTheFlatMap)
{
    SearchRun run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    QTest::qWait(300);
    // At the starting distance no label may show.
    EXPECT_TRUE(run.shownPlaceLabels().isEmpty()) << "none at the starting distance";

    // Close over Istanbul: the city and its neighbours, with the country.
    run.vellora->view().flyToArea(41.01, 28.96, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.shownPlaceLabels().contains("Istanbul"); }, WAIT_MS))
        << run.shownPlaceLabels().join(", ").toStdString();
    // The shown labels stay within PLACE_MAX.
    EXPECT_LE(run.shownPlaceLabels().size(), places::PLACE_MAX);
    QTest::qWait(300);
    run.grab("place-labels.png");

    // The labels' boxes do not overlap.
    std::vector<QRectF> boxes;
    // Each visible label's box is built from its x, y and size.
    for (const places::PlaceLabelView& v : run.vellora->places().labels().published())
        if (v.visible) boxes.emplace_back(v.x, v.y, v.size.width(), v.size.height());
    // Every pair i < j is checked once. For example, 6 boxes give 15 comparisons.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;

    // Once projection mode is set, every shown label must go.
    run.vellora->view().setProjectionMode(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.shownPlaceLabels().isEmpty(); }, WAIT_MS));
}

TEST(PlaceSearch, OnAPhoneTheListOpensAboveTheFieldInsideTheWindow)
{
    SearchRun run(QSize(360, 640));
    ASSERT_TRUE(run.ready());
    run.openAndType("ist");
    QQuickItem* field = run.item("searchPanel");
    QQuickItem* list = run.item("searchResults");
    ASSERT_TRUE(field && list);
    const QRectF fieldRect = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // The list's bottom edge, in scene coordinates, may not pass below the field's top edge.
    EXPECT_LE(listRect.bottom(), fieldRect.top()) << "above the field, which sits above the toolbox";
    QQuickItem* buttons = run.item("panelButtons");
    ASSERT_TRUE(buttons);
    // The list's top edge may not rise above the bottom of the panel buttons.
    EXPECT_GE(listRect.top(),
              buttons->mapRectToScene(QRectF(0, 0, buttons->width(), buttons->height())).bottom())
        << "below the row of panel buttons";
    // Horizontally the list must fit between 0 and 360, the width this window was built with.
    EXPECT_GE(listRect.left(), 0);
    EXPECT_LE(listRect.right(), 360);
    EXPECT_EQ(run.rowNames().first(), "Istanbul");
    QTest::qWait(300);
    run.grab("search-ist-phone.png");
}

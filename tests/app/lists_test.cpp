// The list picker, the historical view and the catalogue lists through the real window against
// the fake services (two erupting volcanoes, a handful of quakes).
#include "AppWindowRun.h"
#include "LogCapture.h"
#include "QtPrint.h"
#include "geo/DepthScale.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

using namespace apptest;

namespace {

struct ListsWindow : Window
{
    using Window::Window;

    ui::ChoiceList& picker() { return *vellora->shell().stats()->listChoice(); }
    ui::ListsModel& lists() { return *vellora->shell().stats()->lists(); }
    app::Lists& feature() { return vellora->lists(); }
    void choose(const char* listId)
    {
        picker().choose(int(picker().values().indexOf(QLatin1String(listId))));
    }
    QString status() { return vellora->shell().stats()->statusText(); }
    bool idle() { return !vellora->shell().stats()->loading(); }
    double smallestDrawnMag()
    {
        double smallest = 99;
        for (const render::MarkerRecord& r : records())
            smallest = std::min(smallest, r.mag());
        return smallest;
    }
    // The rows a list view has made, in list order.
    std::vector<QQuickItem*> rowsOf(const char* listName)
    {
        std::vector<QQuickItem*> rows;
        QQuickItem* list = item(listName);
        if (!list) return rows;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->isVisible() && child->property("modelData").isValid()) rows.push_back(child);
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem* a, QQuickItem* b) { return indexOf(a) < indexOf(b); });
        return rows;
    }
    static int indexOf(QQuickItem* row) { return row->property("modelData").toMap().value("index").toInt(); }
    void click(QQuickItem* target)
    {
        QTest::mouseClick(window(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
};

const QString HISTORICAL_STATUS = QStringLiteral("USGS · 200 major historical earthquakes loaded");

} // namespace

TEST(HistoricalView, EnteringAndLeavingThroughThePicker)
{
    ListsWindow run(QSize(1280, 800), true); // reduced motion: a focus flight takes one tick
    ASSERT_TRUE(run.ready());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.idle() && !run.lists().volcanoRows().isEmpty(); }, WAIT_MS));
    const QString liveStatus = run.status();
    const std::size_t liveDrawn = run.records().size();
    ASSERT_GT(liveDrawn, 0u);

    run.choose("historical_quakes");
    EXPECT_TRUE(run.feature().showingHistoricalQuakes());
    EXPECT_EQ(run.status(), HISTORICAL_STATUS);
    EXPECT_EQ(run.records().size(), 200u) << "the whole catalogue with the filter at its default";
    EXPECT_EQ(run.lists().historicalQuakeRows().size(), 200);
    EXPECT_EQ(run.vellora->shell().stats()->statMaxMag(), "M9.5") << "the statistics follow the globe";
    QQuickItem* list = run.item("historicalQuakeList");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(run.item("recentList")->isVisible());

    // The event without a depth is drawn on the surface, a deep one far below it.
    const int depthless = run.recordOf("Old Harbor, Alaska");
    ASSERT_GE(depthless, 0);
    const render::MarkerState& markers = run.vellora->quakeLayer().visuals().markers;
    EXPECT_NEAR(render::markerSpherePos(markers, depthless).length(), geo::EARTH_RADIUS, 1e-3);
    const auto deepest =
        std::max_element(run.records().begin(), run.records().end(), [](const auto& a, const auto& b) {
            return quakes::depthOrZero(*a.quake) < quakes::depthOrZero(*b.quake);
        });
    EXPECT_LT(render::markerSpherePos(markers, int(deepest - run.records().begin())).length(),
              geo::EARTH_RADIUS - 0.4);
    const QVariantList rows = run.lists().historicalQuakeRows();
    const auto oldHarbor = std::find_if(rows.begin(), rows.end(), [](const QVariant& row) {
        return row.toMap()["label"].toString().contains("Old Harbor");
    });
    ASSERT_NE(oldHarbor, rows.end());
    EXPECT_TRUE(oldHarbor->toMap()["tooltip"].toString().contains(" · 0 km — "));

    // A row turns the globe to its event, which is not among the live markers.
    std::vector<QQuickItem*> rowItems = run.rowsOf("historicalQuakeList");
    ASSERT_GE(rowItems.size(), 3u);
    run.click(rowItems[2]);
    ASSERT_TRUE(run.vellora->selection().hasSelection());
    EXPECT_EQ(run.vellora->selection().selected()->place(), run.lists().historicalQuakes()[2].place());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.box().dotShown(); }, WAIT_MS));
    // The markers at their usual size and the pointer off the list for the picture.
    run.vellora->shell().quakeDisplay()->setQuakeSizeNotch(1);
    QTest::mouseMove(run.window(), QPoint(run.window()->width() - 20, run.window()->height() / 2));
    QTest::qWait(300);
    run.grab("historical-view.png");

    // The minimum magnitude at 9.0 leaves the five great ones on the globe and the list whole.
    run.vellora->shell().quakeDisplay()->setMinMagnitude(9.0);
    EXPECT_EQ(run.records().size(), 5u);
    EXPECT_GE(run.smallestDrawnMag(), 9.0);
    EXPECT_EQ(run.lists().historicalQuakeRows().size(), 200);
    run.vellora->shell().quakeDisplay()->setMinMagnitude(0);
    EXPECT_EQ(run.records().size(), 200u);

    // Back to the recent list: the live quakes and the status line word for word.
    run.choose("quakes");
    EXPECT_FALSE(run.feature().showingHistoricalQuakes());
    EXPECT_EQ(run.status(), liveStatus);
    EXPECT_EQ(run.records().size(), liveDrawn);

    // A feed that finishes while the view is on replaces the live set but not the view.
    run.choose("historical_quakes");
    const quakes::FeatureList before = run.vellora->quakeData().allFeatures;
    run.vellora->shell().feedChoice()->choose(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.idle() && run.vellora->quakeData().allFeatures != before; },
                                WAIT_MS));
    EXPECT_EQ(run.status(), HISTORICAL_STATUS);
    EXPECT_EQ(run.records().size(), 200u);
    EXPECT_GE(run.smallestDrawnMag(), 7.8);
    // Leaving for the volcanoes shows the new live set and what its load reported.
    run.choose("volcanoes");
    EXPECT_EQ(run.records().size(), liveDrawn);
    EXPECT_EQ(run.status(), QStringLiteral("USGS · %1 records").arg(liveDrawn));
    EXPECT_TRUE(run.item("volcanoList")->isVisible());
    EXPECT_EQ(run.lists().volcanoRows().size(), 2);
    rowItems = run.rowsOf("volcanoList");
    ASSERT_EQ(rowItems.size(), 2u);
    run.click(rowItems[0]);
    ASSERT_TRUE(run.vellora->selection().selectedVolcano());
    EXPECT_EQ(run.vellora->selection().selectedVolcano()->name, "Sakurajima Volcano, Japan")
        << "the newest report first";
    EXPECT_TRUE(run.box().html().contains("Active Volcano"));
    run.grab("volcano-list.png");
    EXPECT_FALSE(run.vellora->quakeLayer().visuals().pulses.selectionPulse) << "a volcano does not pulse";
}

TEST(HistoricalView, PlaybackStopsAndATimelinePickLeavesTheView)
{
    ListsWindow run;
    ASSERT_TRUE(run.ready());
    timeline::Playback& playback = run.vellora->timeline().playback();
    playback.play(-1);
    ASSERT_TRUE(playback.running());

    run.choose("historical_eruptions");
    EXPECT_FALSE(playback.running());
    EXPECT_TRUE(run.feature().showingHistoricalQuakes()) << "either historical list shows the catalogue";
    EXPECT_EQ(run.status(), HISTORICAL_STATUS);
    EXPECT_EQ(run.records().size(), 200u);
    const QVariantList eruptions = run.lists().eruptionRows();
    ASSERT_EQ(eruptions.size(), 892);
    EXPECT_TRUE(std::any_of(eruptions.begin(), eruptions.end(), [](const QVariant& row) {
        return row.toMap()["side"].toString().endsWith(" BCE");
    }));
    // An eruption row opens the volcano with that eruption.
    std::vector<QQuickItem*> rowItems = run.rowsOf("historicalEruptionList");
    ASSERT_FALSE(rowItems.empty());
    run.click(rowItems[0]);
    ASSERT_TRUE(run.vellora->selection().selectedVolcano());
    EXPECT_TRUE(run.box().html().contains("Eruption: " + eruptions[0].toMap()["side"].toString()));
    run.grab("eruption-list.png");

    // A week of the timeline leaves the view: the picker reads the recent list, the week is drawn.
    run.vellora->timeline().selectSingleWeek(0, 0);
    EXPECT_FALSE(run.feature().showingHistoricalQuakes());
    EXPECT_EQ(run.picker().currentValue(), "quakes");
    EXPECT_TRUE(run.item("recentList")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.idle(); }, WAIT_MS));
    EXPECT_EQ(run.records().size(), run.vellora->quakeData().allFeatures->size());
    EXPECT_TRUE(run.status().endsWith("records")) << run.status().toStdString();
    EXPECT_NE(run.status(), HISTORICAL_STATUS);
}

TEST(HistoricalView, RowsWithAMissingOrNonNumericValueAreSkippedAndCounted)
{
    ListsWindow run;
    ASSERT_TRUE(run.ready());
    run.feature().catalogueReader = [](const QString&) -> std::optional<QByteArray> {
        return QByteArray(R"({"v":[[-303281320000,-38.143,-73.407,25,9.5,"Valdivia"],)"
                          R"([-181859024000,"60.9",-147.339,25,9.2,"Text latitude"],)"
                          R"([1299822384120,38.297,142.373,29,9.1]]})");
    };
    LogCapture log;
    run.choose("historical_quakes");
    EXPECT_TRUE(log.lines().join('\n').contains("Historical earthquake catalogue: 2 rows skipped"))
        << log.lines().join('\n').toStdString();
    ASSERT_EQ(run.records().size(), 1u);
    EXPECT_EQ(run.records()[0].quake->place(), "Valdivia");
    EXPECT_EQ(run.status(), "USGS · 1 major historical earthquakes loaded");
    EXPECT_EQ(run.lists().historicalQuakeRows().size(), 1);
}

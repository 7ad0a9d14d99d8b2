// The list panel's catalogue lists and the status line's cover, without a window.
#include "QtPrint.h"
#include "ui/ListsModel.h"
#include "ui/StatsModel.h"
#include "ui/StatusLine.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using quakes::QuakeRecord;
using render::VolcanoTooltip;

// Time is fixed at 0. depthKm may be nullopt to make an event without a depth.
QuakeRecord quake(double mag, const QString& place, std::optional<double> depthKm = 10.0)
{
    QuakeRecord r;
    r.mag = mag;
    r.setPlace(place);
    r.depthKm = depthKm;
    r.timeMs = 0;
    return r;
}

// Years before the common era are negative, and the VEI may be left absent.
VolcanoTooltip eruption(const QString& name, int year, std::optional<int> vei = std::nullopt)
{
    VolcanoTooltip v;
    v.name = name;
    v.eruptionYear = year;
    v.vei = vei;
    return v;
}

// With no day, dateMs keeps its default, which the volcano list shows as undated with a dash and
// sorts last.
VolcanoTooltip active(const QString& name, std::optional<QDate> day)
{
    VolcanoTooltip v;
    v.active = true;
    v.name = name;
    if (day) v.dateMs = QDateTime(*day, QTime(12, 0)).toMSecsSinceEpoch();
    return v;
}

// Gathers one field from every row map, in row order. A missing field gives an empty string.
QStringList column(const QVariantList& rows, const char* key)
{
    QStringList out;
    for (const QVariant& row : rows)
        out << row.toMap().value(QLatin1String(key)).toString();
    return out;
}

// Each test gets a fresh I18n and ListsModel. The model is built on this I18n, so language
// switches reach its rows, and English is set before every test.
struct Lists : ::testing::Test
{
    ui::I18n i18n;
    ui::ListsModel model{&i18n};
    void SetUp() override { i18n.setLanguage("en"); }
};

} // namespace

TEST_F(Lists, TheHistoricalListKeepsTheCatalogueOrderUpToTwoHundredRows)
{
    std::vector<QuakeRecord> catalogue;
    // Magnitudes fall by 0.005 per record from 9.5 across 250 records. Only the first
    // HISTORICAL_LIST_MAX_ITEMS are kept, which the index checks below take to be 200.
    for (int i = 0; i < 250; ++i)
        catalogue.push_back(quake(9.5 - i * 0.005, QStringLiteral("Event %1").arg(i)));
    // M7.0 at index 1 followed by M8.0 at index 2 is out of magnitude order, so a sorted list
    // would show it. Index 2 also has no depth and a place holding "%1" and "{place}", which must
    // come out unfilled.
    catalogue[1] = quake(7.0, "Weaker but second", 35.0);
    catalogue[2] = quake(8.0, "100% sure %1 {place}", std::nullopt);
    model.renderHistoricalQuakeList(catalogue);

    const QVariantList rows = model.historicalQuakeRows();
    ASSERT_EQ(rows.size(), ui::HISTORICAL_LIST_MAX_ITEMS);
    EXPECT_EQ(column(rows, "label").mid(0, 3),
              QStringList({"Event 0", "Weaker but second", "100% sure %1 {place}"}))
        << "never re-sorted";
    EXPECT_EQ(column(rows, "lead")[1], "M7.0");
    // Each row's index is its catalogue position, and activate() looks the record up by it.
    EXPECT_EQ(rows[199].toMap()["index"].toInt(), 199);
    EXPECT_EQ(column(rows, "tooltip")[2], "100% sure %1 {place} · M8.0 · 0 km — Turn the globe to this quake")
        << "a depthless event is listed at 0 km; the place is taken as it is";
    EXPECT_NE(rows[0].toMap()["leadColor"], rows[1].toMap()["leadColor"]) << "coloured by depth";

    QStringList focused;
    QObject::connect(&model, &ui::ListsModel::focusQuake,
                     [&](const QuakeRecord& r) { focused << r.place(); });
    // Index 1 focuses the second record. Index 200 is past the last row, and the volcano list is
    // empty, so only one focus signal arrives.
    model.activate("historical_quakes", 1);
    model.activate("historical_quakes", 200);
    model.activate("volcanoes", 1);
    EXPECT_EQ(focused, QStringList({"Weaker but second"}))
        << "a row past the end or of an empty list: nothing";
}

TEST_F(Lists, EruptionsNewestFirstWithTheirYearsInTheLanguageInForce)
{
    // Rows are sorted by year, newest first; negative BCE years put -1610 before -4360. Pinatubo
    // stays before Unzen on the equal year, and the empty name shows as Unknown location.
    model.renderHistoricalEruptionList({eruption("Vesuvius", 79, 5), eruption("Thera", -1610, 7),
                                        eruption("Pinatubo", 1991, 6), eruption("Unzen", 1991),
                                        eruption("", -4360)});
    EXPECT_EQ(column(model.eruptionRows(), "label"),
              QStringList({"Pinatubo", "Unzen", "Vesuvius", "Thera", "Unknown location"}));
    EXPECT_EQ(column(model.eruptionRows(), "side"),
              QStringList({"1991", "1991", "79", "1610 BCE", "4360 BCE"}));
    EXPECT_EQ(column(model.eruptionRows(), "tooltip")[3], "Thera · 1610 BCE · VEI 7");
    EXPECT_EQ(column(model.eruptionRows(), "tooltip")[1], "Unzen · 1991") << "no VEI, none shown";
    EXPECT_EQ(model.eruptionRows()[0].toMap()["lead"], QStringLiteral("\u25b2"));
    EXPECT_EQ(model.eruptionRows()[0].toMap()["leadColor"], "#b08464");

    // Switching language rewrites the rows without another render call. Turkish puts MÖ before the
    // year and translates the unknown-location label.
    i18n.setLanguage("tr");
    EXPECT_EQ(column(model.eruptionRows(), "side")[3], "MÖ 1610");
    EXPECT_EQ(column(model.eruptionRows(), "label")[4], "Bilinmeyen konum");

    std::optional<int> focusedYear;
    QObject::connect(&model, &ui::ListsModel::focusVolcano,
                     [&](const VolcanoTooltip& v) { focusedYear = v.eruptionYear; });
    // After sorting, index 3 is Thera, so its year of -1610 is sent.
    model.activate("historical_eruptions", 3);
    EXPECT_EQ(focusedYear, -1610);
}

TEST_F(Lists, ActiveVolcanoesNewestReportFirstAndUndatedLast)
{
    // Dated reports come newest first and undated ones after, in their given order. The side
    // column shows the short month and year, and a dash when undated.
    model.renderVolcanoList({active("Undated", std::nullopt), active("Etna", QDate(2024, 5, 3)),
                             active("Kilauea", QDate(2025, 1, 9)), active("Also undated", std::nullopt)});
    EXPECT_EQ(column(model.volcanoRows(), "label"),
              QStringList({"Kilauea", "Etna", "Undated", "Also undated"}));
    EXPECT_EQ(column(model.volcanoRows(), "side"), QStringList({"Jan 2025", "May 2024", "—", "—"}));
    // The tooltip carries the full weekday date, while the side column shows only month and year.
    EXPECT_EQ(column(model.volcanoRows(), "tooltip")[1], "Etna · Friday, May 3, 2024");
    EXPECT_EQ(model.volcanoRows()[0].toMap()["leadColor"], "#ff6622");
    i18n.setLanguage("fr");
    // The side label is rewritten in French month form without rendering again.
    EXPECT_EQ(column(model.volcanoRows(), "side")[1], "mai 2024");
}

TEST_F(Lists, ALanguageSwitchRewritesEveryList)
{
    ui::StatusLine status{&i18n};
    // StatsModel holds the ListsModel reached through lists(), and its recent rows use the same
    // I18n. A single setLanguage must therefore update all four lists and the figures.
    ui::StatsModel stats{&i18n, &status, false};
    // The empty place makes the recent row read as the translated unknown-location label after the
    // switch.
    stats.updateStats(quakes::makeFeatureList({quake(5.0, "")}));
    ui::ListsModel& lists = *stats.lists();
    lists.renderHistoricalQuakeList({quake(9.5, "")});
    lists.renderVolcanoList({active("", QDate(2024, 5, 3))});
    lists.renderHistoricalEruptionList({eruption("Thera", -1610, 7)});
    const QVariantList before[] = {stats.recentRows(), lists.historicalQuakeRows(), lists.volcanoRows(),
                                   lists.eruptionRows()};

    EXPECT_EQ(stats.statMaxMag(), "M5.0");
    EXPECT_EQ(stats.statDepth(), "10.0 km");
    QSignalSpy figures(&stats, &ui::StatsModel::statsChanged);
    QSignalSpy recent(&stats, &ui::StatsModel::recentRowsChanged);
    QSignalSpy historical(&lists, &ui::ListsModel::historicalQuakeRowsChanged);
    QSignalSpy volcanoes(&lists, &ui::ListsModel::volcanoRowsChanged);
    QSignalSpy eruptions(&lists, &ui::ListsModel::eruptionRowsChanged);
    // One change must emit each list's changed signal exactly once.
    i18n.setLanguage("tr");
    for (const QSignalSpy* spy : {&recent, &historical, &volcanoes, &eruptions})
        EXPECT_EQ(spy->size(), 1);
    const QVariantList after[] = {stats.recentRows(), lists.historicalQuakeRows(), lists.volcanoRows(),
                                  lists.eruptionRows()};
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(before[i], after[i]) << "list " << i;
    // The tooltip writes the depth with no decimals ("10 km"), while statDepth keeps one decimal
    // ("10,0 km").
    EXPECT_EQ(column(after[0], "tooltip")[0], "Bilinmeyen konum · M5,0 · 10 km — Küreyi bu depreme çevir");
    // The statistics card's figures are written again in the new number form.
    EXPECT_EQ(figures.size(), 1);
    // The Turkish comma separator also reaches the legend and the statistics figures.
    EXPECT_EQ(stats.statMaxMag(), "M5,0");
    EXPECT_EQ(stats.magLegendMin(), "M5,0");
    EXPECT_EQ(stats.statDepth(), "10,0 km");
    EXPECT_EQ(column(after[1], "label")[0], "Bilinmeyen konum");
    EXPECT_EQ(column(after[2], "side")[0], "May 2024");
    EXPECT_EQ(column(after[3], "side")[0], "MÖ 1610");
}

TEST(StatusLineCover, AViewCoversTheLineAndLiftingItShowsTheLatestStatus)
{
    ui::I18n i18n;
    i18n.setLanguage("en");
    ui::StatusLine status{&i18n};
    // The live status is kept so uncover() can be checked against it word for word.
    status.setStatus("status_records", {{"n", 42}});
    const QString live = status.text();
    QSignalSpy changed(&status, &ui::StatusLine::textChanged);

    status.cover("status_historical_quakes", {{"count", 200}});
    EXPECT_EQ(status.text(), "USGS · 200 major historical earthquakes loaded");
    EXPECT_EQ(status.key(), "status_historical_quakes");
    status.uncover();
    EXPECT_EQ(status.text(), live) << "word for word";
    // The text changes twice: once when covering and once when uncovering.
    EXPECT_EQ(changed.size(), 2);

    // What arrives under the cover stays hidden until it is lifted.
    status.cover("status_historical_quakes", {{"count", 200}});
    // While covered, setStatus replaces the status underneath, but text() keeps showing the cover.
    status.setStatus("status_records", {{"n", 7}});
    EXPECT_EQ(status.text(), "USGS · 200 major historical earthquakes loaded");
    status.uncover();
    // Uncovering shows the latest status set, not the one in force when the cover went on.
    EXPECT_EQ(status.text(), "USGS · 7 records");
    EXPECT_FALSE(status.covered());
}

// The built-in catalogue of historical earthquakes: the shipped block and rows that must be skipped.
#include "quakes/HistoricalCatalogue.h"

#include "Fixtures.h"
#include "QtPrint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using quakes::parseHistoricalCatalogue;

// Wraps the given row texts in the {"v":[...]} object that parseHistoricalCatalogue reads. The
// rows are pasted in as they are, so the caller writes the commas between them.
QByteArray catalogueOf(const QByteArray& rows)
{
    return R"({"v":[)" + rows + "]}";
}

} // namespace

// Reads the asset that ships with the program and checks what the rest of the code can rely on. It
// holds 200 records and none are skipped. The comparator uses a strict greater-than and
// dereferences mag, so every record needs a magnitude, and equal magnitudes may sit side by side.
// Exactly one record lacks a depth and five reach 9.0. No record carries an id or a page address.
TEST(HistoricalCatalogue, TheShippedBlockHoldsTheStrongestTwoHundredStrongestFirst)
{
    const QByteArray bytes = readFixture(QStringLiteral("../../assets/data/historical-quakes.json"));
    // An empty read stops the test here, so a missing asset is not reported as a parse failure.
    ASSERT_FALSE(bytes.isEmpty());
    const quakes::HistoricalCatalogue catalogue = parseHistoricalCatalogue(bytes);
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().toStdString();
    ASSERT_EQ(catalogue->records.size(), 200u);
    EXPECT_EQ(catalogue->skipped, 0);
    const auto& first = catalogue->records.front();
    EXPECT_EQ(first.mag, 9.5);
    EXPECT_TRUE(first.place().contains("Valdivia"));
    EXPECT_LT(*first.timeMs, 0) << "before 1970";
    EXPECT_TRUE(std::is_sorted(catalogue->records.begin(), catalogue->records.end(),
                               [](const auto& a, const auto& b) { return *a.mag > *b.mag; }));
    EXPECT_EQ(std::count_if(catalogue->records.begin(), catalogue->records.end(),
                            [](const auto& r) { return !r.depthKm; }),
              1)
        << "the 1900 Alaska event has no depth";
    EXPECT_EQ(std::count_if(catalogue->records.begin(), catalogue->records.end(),
                            [](const auto& r) { return *r.mag >= 9.0; }),
              5);
    EXPECT_TRUE(std::all_of(catalogue->records.begin(), catalogue->records.end(),
                            [](const auto& r) { return r.id().isEmpty() && r.url().isEmpty(); }));
}

// Of the thirteen rows, three are kept. Extra values after the place are ignored, and a null depth
// is allowed. The other ten are each skipped: a missing place, a text latitude or depth, a null
// magnitude or time, latitude 91, longitude 181, a number as place, and rows that are an object or
// a text.
TEST(HistoricalCatalogue, RowsWithAMissingOrUnusableValueAreSkippedAndCounted)
{
    const quakes::HistoricalCatalogue read =
        parseHistoricalCatalogue(catalogueOf(R"([-303281320000,-38.143,-73.407,25,9.5,"Valdivia"],)"
                                             R"([-2184665700000,57.09,-153.48,null,7.86,"Old Harbor"],)"
                                             R"([1,2,3,4,8,"extra values are ignored",true],)"
                                             R"([1,2,3,4,8],)" // no place
                                             R"([1,"2",3,4,8,"text latitude"],)"
                                             R"([1,2,3,"4",8,"text depth"],)"
                                             R"([1,2,3,4,null,"no magnitude"],)"
                                             R"([null,2,3,4,8,"no time"],)"
                                             R"([1,91,3,4,8,"latitude out of range"],)"
                                             R"([1,2,181,4,8,"longitude out of range"],)"
                                             R"([1,2,3,4,8,7],)" // place not a text
                                             R"({"time":1},)"
                                             R"("row")"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->records.size(), 3u);
    EXPECT_EQ(read->skipped, 10);
    EXPECT_EQ(read->records[0].place(), "Valdivia");
    EXPECT_DOUBLE_EQ(read->records[0].lat, -38.143);
    EXPECT_DOUBLE_EQ(read->records[0].lon, -73.407);
    EXPECT_EQ(read->records[0].depthKm, 25.0);
    EXPECT_EQ(read->records[0].timeMs, -303281320000);
    EXPECT_FALSE(read->records[1].depthKm) << "an unknown depth is drawn at the surface";
    EXPECT_EQ(read->records[1].mag, 7.86);
    EXPECT_EQ(read->records[2].place(), "extra values are ignored");

    // A body without "v" is an empty catalogue. An empty body, a top-level array, "v" as an object
    // and a cut-off row all fail the whole parse.
    EXPECT_TRUE(parseHistoricalCatalogue("{}").ok()) << "no rows: an empty catalogue";
    EXPECT_TRUE(parseHistoricalCatalogue("{}")->records.empty());
    for (const char* broken : {"", "[]", R"({"v":{}})", R"({"v":[[1,2,3,4,8,"cut)"})
        EXPECT_FALSE(parseHistoricalCatalogue(broken).ok()) << broken;
}

#include "quakes/QuakeMerge.h"

#include "QtPrint.h"
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using quakes::QuakeRecord;

constexpr double KM_PER_DEGREE = 12742.0 * 3.14159265358979323846 / 360.0; // along a meridian

QuakeRecord record(const char* id, std::optional<qint64> timeMs, double lon, double lat)
{
    QuakeRecord r;
    r.setId(QString::fromLatin1(id));
    r.timeMs = timeMs;
    r.lon = lon;
    r.lat = lat;
    return r;
}

QStringList ids(const std::vector<QuakeRecord>& records)
{
    QStringList out;
    for (const auto& r : records)
        out << r.id();
    return out;
}

TEST(QuakeDistance, HaversineOnTheMeanSphere)
{
    EXPECT_DOUBLE_EQ(quakes::quakeDistanceKm(10, 20, 10, 20), 0.0);
    EXPECT_NEAR(quakes::quakeDistanceKm(0, 0, 0, 1), KM_PER_DEGREE, 1e-9);
    EXPECT_NEAR(quakes::quakeDistanceKm(0, 0, 180, 0), 12742.0 * 3.14159265358979323846 / 2.0, 1e-6);
    EXPECT_NEAR(quakes::quakeDistanceKm(179.5, 0, -179.5, 0), KM_PER_DEGREE, 1e-6); // across the date line
    EXPECT_NEAR(quakes::quakeDistanceKm(0, 90, 123, 90), 0.0, 1e-6);
}

TEST(DedupeMerge, TimeAndDistanceLimitsAreInclusive)
{
    const qint64 t0 = 1710043000000;
    const double at100Km = 100.0 / KM_PER_DEGREE;
    struct Case
    {
        const char* name;
        qint64 dtMs;
        double dLatDegrees;
        bool duplicate;
    };
    const Case cases[] = {
        {"90 s and 80 km", 90000, 80.0 / KM_PER_DEGREE, true},
        {"130 s and 80 km", 130000, 80.0 / KM_PER_DEGREE, false},
        {"90 s and 120 km", 90000, 120.0 / KM_PER_DEGREE, false},
        {"exactly 120 s and just under 100 km", 120000, at100Km * (1 - 1e-12), true},
        {"exactly 120 s before", -120000, 0.0, true},
        {"120.001 s", 120001, 0.0, false},
        {"same instant, 100.01 km", 0, 100.01 / KM_PER_DEGREE, false},
    };
    for (const Case& c : cases) {
        const std::vector<QuakeRecord> usgs{record("us", t0, 20.0, 40.0)};
        const std::vector<QuakeRecord> emsc{record("emsc", t0 + c.dtMs, 20.0, 40.0 + c.dLatDegrees)};
        const auto merged = quakes::dedupeMergedQuakes(usgs, emsc);
        EXPECT_EQ(merged.size(), c.duplicate ? 1u : 2u) << c.name;
        EXPECT_EQ(merged[0].id(), QStringLiteral("us")) << c.name; // the USGS record always wins
    }
}

TEST(DedupeMerge, ExactlyOneHundredKilometresIsADuplicate)
{
    // Two points on the equator whose computed distance is exactly 100 km.
    const double lon = 100.0 / KM_PER_DEGREE;
    ASSERT_LE(quakes::quakeDistanceKm(0, 0, lon, 0), 100.0);
    const auto merged = quakes::dedupeMergedQuakes({record("us", 0, 0, 0)}, {record("emsc", 120000, lon, 0)});
    EXPECT_EQ(merged.size(), 1u);
}

TEST(DedupeMerge, OrderIsPrimaryAsGivenThenSurvivingSecondary)
{
    // Primary deliberately out of time order: the merge sorts a copy for the search only.
    const std::vector<QuakeRecord> usgs{record("u3", 3000000, 0, 0), record("u1", 1000000, 50, 10),
                                        record("u2", std::nullopt, -70, -30)};
    const std::vector<QuakeRecord> emsc{
        record("e-twin-a", 5000000, 100, 0), // no USGS counterpart: both twins are kept
        record("e-dup-u1", 1060000, 50.1, 10), record("e-twin-b", 5000100, 100, 0),
        record("e-dup-u2", 60000, -70, -30), // a missing time counts as 0
        record("e-far-u3", 3000000, 10, 0)};
    EXPECT_EQ(ids(quakes::dedupeMergedQuakes(usgs, emsc)),
              QStringList({"u3", "u1", "u2", "e-twin-a", "e-twin-b", "e-far-u3"}));
}

TEST(DedupeMerge, EmptySides)
{
    EXPECT_TRUE(quakes::dedupeMergedQuakes({}, {}).empty());
    EXPECT_EQ(ids(quakes::dedupeMergedQuakes({}, {record("e", 1, 0, 0)})), QStringList({"e"}));
    EXPECT_EQ(ids(quakes::dedupeMergedQuakes({record("u", 1, 0, 0)}, {})), QStringList({"u"}));
}

TEST(DedupeMerge, ScansEveryPrimaryRecordInsideTheTimeBand)
{
    // Many primaries within the band but far away, and the near one last in time.
    std::vector<QuakeRecord> usgs;
    for (int i = 0; i < 50; ++i)
        usgs.push_back(record("far", 1000000 + i * 1000, 100, 0));
    usgs.push_back(record("near", 1119000, 0, 0));
    const auto merged = quakes::dedupeMergedQuakes(usgs, {record("e", 1000000, 0.5, 0)});
    EXPECT_EQ(merged.size(), usgs.size());
}

} // namespace

#include "quakes/QuakeMerge.h"

#include "QtPrint.h"
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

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

// The rule itself, one pair at a time: what the index must decide in every case.
std::vector<QuakeRecord> mergedOnePairAtATime(const std::vector<QuakeRecord>& primary,
                                              const std::vector<QuakeRecord>& secondary)
{
    std::vector<QuakeRecord> merged = primary;
    for (const QuakeRecord& s : secondary) {
        const bool duplicate = std::any_of(primary.begin(), primary.end(), [&](const QuakeRecord& p) {
            return std::llabs(quakes::timeOrZero(p) - quakes::timeOrZero(s)) <= quakes::DUP_TIME_WINDOW_MS &&
                   quakes::quakeDistanceKm(p.lon, p.lat, s.lon, s.lat) <= quakes::DUP_DISTANCE_KM;
        });
        if (!duplicate) merged.push_back(s);
    }
    return merged;
}

// Crowds at one time and place, pairs near the distance and time limits, the poles and the date
// line: the indexed merge keeps exactly the records the rule keeps.
TEST(DedupeMerge, TheIndexDecidesAsThePairwiseRule)
{
    std::mt19937_64 random(7);
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    struct Scene
    {
        const char* what;
        double centreLon, centreLat, spreadDegrees;
        qint64 spreadMs;
        double limitSpreadKm; // every other secondary record lies 100 km ± this from a primary one
    };
    const Scene scenes[] = {
        {"one instant, one region", 20, 40, 3, 0, 5},
        {"one instant, the whole globe", 0, 0, 180, 0, 5},
        {"a swarm within minutes", 142, 38, 1.5, 600000, 5},
        {"around the north pole", 0, 89.5, 2, 240000, 5},
        {"across the date line", 180, -15, 2, 240000, 5},
        {"a crowd within 20 m at one instant, ringed at 100 km ± 50 m", 30, 10, 0.0002, 0, 0.05},
        {"the same crowd over ten minutes", 30, 10, 0.0002, 600000, 0.05},
    };
    for (const Scene& scene : scenes) {
        std::vector<QuakeRecord> usgs, emsc;
        const auto place = [&](const char* id, qint64 t, double lon, double lat) {
            lat = std::clamp(lat, -90.0, 90.0);
            lon = std::remainder(lon, 360.0);
            return record(id, t, lon, lat);
        };
        for (int i = 0; i < 600; ++i)
            usgs.push_back(place("u", qint64(uniform(0, double(scene.spreadMs))),
                                 scene.centreLon + uniform(-scene.spreadDegrees, scene.spreadDegrees),
                                 scene.centreLat + uniform(-scene.spreadDegrees, scene.spreadDegrees)));
        for (int i = 0; i < 600; ++i) {
            if (i % 2) {
                // Near the limits of a primary record: about 100 km away, 110 to 130 s apart.
                const QuakeRecord& p = usgs[std::size_t(i) % usgs.size()];
                const double km = 100 + uniform(-scene.limitSpreadKm, scene.limitSpreadKm);
                const double bearing = uniform(0, 2 * 3.14159265358979323846);
                const qint64 dt = qint64(uniform(-130000, 130000));
                emsc.push_back(
                    place("e-limit", *p.timeMs + dt,
                          p.lon + km / KM_PER_DEGREE * std::sin(bearing) /
                                      std::max(0.01, std::cos(p.lat * 3.14159265358979323846 / 180)),
                          p.lat + km / KM_PER_DEGREE * std::cos(bearing)));
            } else {
                emsc.push_back(place("e", qint64(uniform(0, double(scene.spreadMs))),
                                     scene.centreLon + uniform(-scene.spreadDegrees, scene.spreadDegrees),
                                     scene.centreLat + uniform(-scene.spreadDegrees, scene.spreadDegrees)));
            }
        }
        // Exact twins of a primary record and one at the very same place a window later.
        emsc.push_back(usgs[3]);
        emsc.push_back(
            record("e-window", *usgs[4].timeMs + quakes::DUP_TIME_WINDOW_MS, usgs[4].lon, usgs[4].lat));
        const auto indexed = quakes::dedupeMergedQuakes(usgs, emsc);
        const auto pairwise = mergedOnePairAtATime(usgs, emsc);
        ASSERT_EQ(indexed.size(), pairwise.size()) << scene.what;
        for (std::size_t i = 0; i < indexed.size(); ++i) {
            EXPECT_EQ(indexed[i].timeMs, pairwise[i].timeMs) << scene.what << " record " << i;
            EXPECT_EQ(indexed[i].lon, pairwise[i].lon) << scene.what << " record " << i;
        }
        EXPECT_GT(pairwise.size(), usgs.size()) << scene.what << ": some records are kept";
        EXPECT_LT(pairwise.size(), usgs.size() + emsc.size()) << scene.what << ": some are duplicates";
    }
}

TEST(DedupeMerge, PositionsNoReaderKeepsAreComparedAsBefore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A position off the globe (latitude 100 is latitude 80 across the pole), and one without a
    // number: the first can duplicate, the second is at no distance from anything.
    const std::vector<QuakeRecord> usgs{record("u-off", 0, 10, 100), record("u-nan", 0, nan, 0),
                                        record("u", 0, 0, 0)};
    const std::vector<QuakeRecord> emsc{record("e-twin", 0, 10, 100), record("e-nan", 0, nan, 0),
                                        record("e-off", 0, 720, 0), record("e-far", 0, 0, 45)};
    EXPECT_EQ(ids(quakes::dedupeMergedQuakes(usgs, emsc)), ids(mergedOnePairAtATime(usgs, emsc)));
    EXPECT_EQ(ids(quakes::dedupeMergedQuakes(usgs, emsc)),
              QStringList({"u-off", "u-nan", "u", "e-nan", "e-far"}));
}

} // namespace

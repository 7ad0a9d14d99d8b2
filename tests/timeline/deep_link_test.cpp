#include "timeline/DeepLink.h"

#include "LogCapture.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

#include <cmath>

using timeline::DeepLink;

TEST(DeepLink, RangeKeys)
{
    struct Case
    {
        const char* query;
        int days; // 0: no range
        double minMag;
    };
    const Case cases[] = {
        {"?days=30", 30, 0},
        {"days=7", 7, 0},        // the question mark is optional
        {"?days=0", 0, 0},       // below one day
        {"?days=366", 0, 0},     // above a year
        {"?days=364.6", 365, 0}, // rounded
        {"?days=1e400", 0, 0},   // not finite
        {"?days=abc", 0, 0},
        {"?days=7&minmag=12", 7, 9},  // clamped to 9
        {"?days=7&minmag=-3", 7, 0},  // clamped to 0
        {"?days=7&minmag=abc", 7, 0}, // not a number: 0
        {"?days=365&minmag=4.5", 365, 4.5},
        {"?minmag=5", 0, 0}, // a floor alone asks for nothing
    };
    for (const Case& c : cases) {
        const auto range = timeline::deepLinkRange(QString::fromLatin1(c.query));
        if (c.days == 0) {
            EXPECT_FALSE(range) << c.query;
            continue;
        }
        ASSERT_TRUE(range) << c.query;
        EXPECT_EQ(range->days, c.days) << c.query;
        EXPECT_DOUBLE_EQ(range->minMag, c.minMag) << c.query;
    }
    EXPECT_EQ(timeline::deepLinkFloorSuffix(9), " · M9+");
    EXPECT_EQ(timeline::deepLinkFloorSuffix(4.5), " · M4.5+");
    EXPECT_EQ(timeline::deepLinkFloorSuffix(0), "");
}

TEST(DeepLink, PlaceLayersAndProjection)
{
    DeepLink link = timeline::parseDeepLink("?at=-20,-70,1500&flat=1&layers=slab");
    ASSERT_TRUE(link.at);
    EXPECT_DOUBLE_EQ(link.at->lat, -20);
    EXPECT_DOUBLE_EQ(link.at->lon, -70);
    EXPECT_DOUBLE_EQ(link.at->km, 1500);
    EXPECT_TRUE(link.flat);
    EXPECT_EQ(link.layerSwitches, QStringList{"slabToggle"});
    EXPECT_TRUE(link.asksAnything());

    // Unknown names are ignored; a name given twice turns its layer on once.
    link =
        timeline::parseDeepLink("?at=10,-160,9000&layers=plates,volcanoes,foo,plates,&days=365&minmag=4.5");
    EXPECT_EQ(link.layerSwitches, (QStringList{"plateBoundariesToggle", "volcanoesToggle"}));
    EXPECT_DOUBLE_EQ(link.at->km, 9000);
    EXPECT_FALSE(link.flat);
    ASSERT_TRUE(link.range);
    EXPECT_EQ(link.range->days, 365);
    EXPECT_EQ(timeline::parseDeepLink("?layers=heatflow,grace").layerSwitches,
              (QStringList{"heatFlowToggle", "graceToggle"}));

    // An out-of-range place flies nowhere but still counts as asking (two parts).
    link = timeline::parseDeepLink("?at=95,10");
    EXPECT_FALSE(link.at);
    EXPECT_TRUE(link.asksAnything());
    // A radius that is not a positive number is the default.
    for (const char* q : {"?at=0,0", "?at=0,0,-5", "?at=0,0,abc", "?at=0,0,0"}) {
        link = timeline::parseDeepLink(QString::fromLatin1(q));
        ASSERT_TRUE(link.at) << q;
        EXPECT_DOUBLE_EQ(link.at->km, timeline::DEEP_LINK_DEFAULT_KM) << q;
    }
    // Percent-encoded commas are read as commas.
    EXPECT_TRUE(timeline::parseDeepLink("?at=35.7%2C139.7").at);

    for (const char* q :
         {"", "?", "?at=12", "?flat=0", "?flat=yes", "?layers=foo", "?zoom=3", "?days=0", "garbage%%&&=="})
        EXPECT_FALSE(timeline::parseDeepLink(QString::fromLatin1(q)).asksAnything()) << q;
}

TEST(DeepLink, MalformedValuesAreLoggedKeyByKey)
{
    LogCapture log;
    LogCapture::clear();
    const DeepLink link = timeline::parseDeepLink("?days=abc&at=1,2,3&layers=plates,bogus");
    EXPECT_FALSE(link.range);
    EXPECT_TRUE(link.at);
    EXPECT_EQ(link.layerSwitches, QStringList{"plateBoundariesToggle"});
    const QString lines = LogCapture::lines().join('\n');
    EXPECT_TRUE(lines.contains("ignoring days value abc")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("ignoring unknown layer bogus")) << lines.toStdString();
    EXPECT_TRUE(link.malformed);

    // Whether the user is told that something was ignored.
    const std::pair<const char*, bool> cases[] = {
        {"?days=30&minmag=4.5&at=1,2&layers=slab,plates&flat=1", false},
        {"", false},
        {"?days=400", true},
        {"?days=7&minmag=lots", true},
        {"?at=95,10", true},
        {"?layers=slab,bogus", true},
    };
    for (const auto& [query, malformed] : cases)
        EXPECT_EQ(timeline::parseDeepLink(QString::fromLatin1(query)).malformed, malformed) << query;
}

// A key given more than once: `layers` names are joined, any other key takes its last value, and
// each repetition says so in the log.
TEST(DeepLink, RepeatedKeys)
{
    struct Case
    {
        const char* query;
        QStringList layers;
        int days; // 0: no range
        double minMag;
        bool flat;
        double lat;         // NaN: no place
        const char* logged; // a line the repetition writes, or nullptr: none
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"?layers=slab&layers=plates",
         {"slabToggle", "plateBoundariesToggle"},
         0,
         0,
         false,
         none,
         "repeated key layers: adding plates"},
        {"?layers=slab,grace&layers=grace,slab&layers=volcanoes",
         {"slabToggle", "graceToggle", "volcanoesToggle"},
         0,
         0,
         false,
         none,
         "repeated key layers"},
        {"?days=7&days=30", {}, 30, 0, false, none, "repeated key days: using 30 instead of 7"},
        {"?days=30&days=abc", {}, 0, 0, false, none, "ignoring days value abc"}, // the last one counts
        {"?days=abc&days=30", {}, 30, 0, false, none, "repeated key days"},
        {"?days=7&minmag=5&minmag=4.5",
         {},
         7,
         4.5,
         false,
         none,
         "repeated key minmag: using 4.5 instead of 5"},
        {"?flat=1&flat=0", {}, 0, 0, false, none, "repeated key flat"},
        {"?flat=0&flat=1", {}, 0, 0, true, none, "repeated key flat"},
        {"?at=10,20&at=30,40,500", {}, 0, 0, false, 30, "repeated key at: using 30,40,500 instead of 10,20"},
        {"?layers=slab&days=7&flat=1", {"slabToggle"}, 7, 0, true, none, nullptr},
    };
    LogCapture log;
    for (const Case& c : cases) {
        LogCapture::clear();
        const DeepLink link = timeline::parseDeepLink(QString::fromLatin1(c.query));
        const QString lines = LogCapture::lines().join('\n');
        EXPECT_EQ(link.layerSwitches, c.layers) << c.query;
        EXPECT_EQ(link.range ? link.range->days : 0, c.days) << c.query;
        if (link.range) {
            EXPECT_DOUBLE_EQ(link.range->minMag, c.minMag) << c.query;
        }
        EXPECT_EQ(link.flat, c.flat) << c.query;
        EXPECT_EQ(link.at.has_value(), !std::isnan(c.lat)) << c.query;
        if (link.at) {
            EXPECT_DOUBLE_EQ(link.at->lat, c.lat) << c.query;
        }
        if (c.logged) {
            EXPECT_TRUE(lines.contains(QString::fromLatin1(c.logged))) << c.query << "\n"
                                                                       << lines.toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty()) << c.query << "\n" << lines.toStdString();
        }
    }
    // Each repetition has its line.
    LogCapture::clear();
    timeline::parseDeepLink("?days=1&days=2&days=3");
    EXPECT_EQ(LogCapture::lines().filter("repeated key days").size(), 2)
        << LogCapture::lines().join('\n').toStdString();
}

// However many problems a link has, it writes a few lines and one that counts the rest.
TEST(DeepLink, LogLinesPerLinkAreCapped)
{
    struct Case
    {
        QString query;
        qsizetype uncapped; // the lines it would write without the cap
    };
    QString names, repeats;
    for (int i = 0; i < 20001; ++i)
        names += QStringLiteral("bogus%1,").arg(i);
    for (int i = 0; i < 500; ++i)
        repeats += QStringLiteral("&days=%1").arg(i % 365 + 1);
    const Case cases[] = {
        {QStringLiteral("?layers=") + names + QStringLiteral("slab"), 20001},
        {repeats.mid(1), 499},
        {QStringLiteral("?days=x&minmag=y&at=1&layers=a,b,c,d,e,f,g"), 9}, // minmag unread without days
        {QStringLiteral("?layers=a,b,c,d,e,f,g,h"), timeline::DEEP_LINK_MAX_LOG_LINES}, // just the share
    };
    LogCapture log;
    for (const Case& c : cases) {
        LogCapture::clear();
        const DeepLink link = timeline::parseDeepLink(c.query);
        const QStringList lines = LogCapture::lines();
        const qsizetype held = c.uncapped - timeline::DEEP_LINK_MAX_LOG_LINES;
        if (held <= 0) {
            EXPECT_EQ(lines.size(), c.uncapped) << lines.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), timeline::DEEP_LINK_MAX_LOG_LINES + 1) << c.query.left(80).toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("and %1 more lines about this link").arg(held)))
            << lines.last().toStdString();
        for (const QString& line : lines)
            EXPECT_LT(line.size(), 200) << "a long value is cut in its line";
    }
    // The known name after twenty thousand unknown ones still counts.
    EXPECT_EQ(timeline::parseDeepLink(cases[0].query).layerSwitches, QStringList{"slabToggle"});
}

TEST(DeepLink, StartArguments)
{
    struct Case
    {
        const char* argument;
        const char* query; // nullptr: not a link
        bool license = false;
    };
    const Case cases[] = {
        {"?days=30&layers=plates", "?days=30&layers=plates"},
        {"vellora:?at=-20,-70", "?at=-20,-70"},
        {"VELLORA:?flat=1", "?flat=1"},
        {"vellora://open?days=7#top", "?days=7"},
        {"vellora:", ""},
        // The fragment comes off both forms before the query is read; "#license" asks for the
        // legal notice.
        {"?days=30#license", "?days=30", true},
        {"?days=30#top", "?days=30"},
        {"vellora:?days=30#license", "?days=30", true},
        {"vellora://open#license", "", true},
        {"#license", "", true},
        {"?days=30#License", "?days=30"},
        {"?days=30#license#", "?days=30"},
        {"https://example.org/?days=7", nullptr},
        {"https://example.org/#license", nullptr},
        {"/etc/passwd", nullptr},
        {"days=7", nullptr},
        {"days=7#license", nullptr},
    };
    for (const Case& c : cases) {
        const QString argument = QString::fromLatin1(c.argument);
        const auto link = timeline::readLinkArgument(argument);
        const auto query = timeline::queryFromLinkArgument(argument);
        if (!c.query) {
            EXPECT_FALSE(link) << c.argument;
            EXPECT_FALSE(query) << c.argument;
            continue;
        }
        ASSERT_TRUE(link && query) << c.argument;
        EXPECT_EQ(link->query, QString::fromLatin1(c.query)) << c.argument;
        EXPECT_EQ(*query, link->query) << c.argument;
        EXPECT_EQ(link->license, c.license) << c.argument;
        // What a later start hands to the running one reads back the same (an empty text: nothing).
        const QString handed = timeline::linkArgumentText(*link);
        if (handed.isEmpty()) {
            EXPECT_TRUE(link->query.isEmpty() && !link->license) << c.argument;
            continue;
        }
        const auto again = timeline::readLinkArgument(handed);
        ASSERT_TRUE(again) << c.argument;
        EXPECT_EQ(again->query, link->query) << c.argument;
        EXPECT_EQ(again->license, link->license) << c.argument;
    }
    // The range of a start argument keeps its days when a fragment follows.
    const auto range = timeline::deepLinkRange(*timeline::queryFromLinkArgument("?days=30#license"));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->days, 30);
    // A query read as it is, fragment and all, does not take the fragment for part of a value.
    const DeepLink link = timeline::parseDeepLink("?days=30&layers=slab#license");
    ASSERT_TRUE(link.range);
    EXPECT_EQ(link.range->days, 30);
    EXPECT_EQ(link.layerSwitches, QStringList{"slabToggle"});
}

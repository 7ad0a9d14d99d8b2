#include "timeline/DeepLink.h"

#include "LogCapture.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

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
}

TEST(DeepLink, StartArguments)
{
    struct Case
    {
        const char* argument;
        const char* query; // nullptr: not a link
    };
    const Case cases[] = {
        {"?days=30&layers=plates", "?days=30&layers=plates"},
        {"vellora:?at=-20,-70", "?at=-20,-70"},
        {"VELLORA:?flat=1", "?flat=1"},
        {"vellora://open?days=7#top", "?days=7"},
        {"vellora:", ""},
        {"https://example.org/?days=7", nullptr},
        {"/etc/passwd", nullptr},
        {"days=7", nullptr},
    };
    for (const Case& c : cases) {
        const auto query = timeline::queryFromLinkArgument(QString::fromLatin1(c.argument));
        if (!c.query) {
            EXPECT_FALSE(query) << c.argument;
            continue;
        }
        ASSERT_TRUE(query) << c.argument;
        EXPECT_EQ(*query, QString::fromLatin1(c.query)) << c.argument;
    }
}

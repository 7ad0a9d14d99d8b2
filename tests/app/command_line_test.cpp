/*
 * Tests parseCommandLine, which turns an argument list into one result. The list starts with the
 * program name. The result holds flags, option values, at most one start link, and an error string
 * that is empty on success. Each test checks single fields after a parse, and treats a non-empty
 * error as the only sign of failure.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using app::parseCommandLine;

TEST(CommandLine, Options)
{
    auto line = parseCommandLine({"vellora", "--screenshot", "out.png", "--reduced-motion"});
    EXPECT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.screenshotPath, "out.png");
    EXPECT_TRUE(line.reducedMotion);
    EXPECT_FALSE(line.showHelp);

    line = parseCommandLine({"vellora", "--version"});
    EXPECT_TRUE(line.showVersion);
    line = parseCommandLine({"vellora", "-h"});
    EXPECT_TRUE(line.showHelp);
    // The service URL options parse without error. The screenshot delay is read as a whole number,
    // here 2000.
    line = parseCommandLine({"vellora", "--usgs-url=http://127.0.0.1:9/", "--screenshot-delay", "2000",
                             "--update-url", "https://127.0.0.1:9/latest.json"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.screenshotDelayMs, 2000);
}

TEST(CommandLine, BadArgumentsAreReported)
{
    // Each case must set an error: an unknown option, an option missing its value, a stray word, a
    // delay that is not a number, a negative delay, an unknown language code, and an empty one.
    for (const QStringList& args :
         {QStringList{"vellora", "--bogus"}, QStringList{"vellora", "--screenshot"},
          QStringList{"vellora", "stray"}, QStringList{"vellora", "--screenshot-delay", "soon"},
          QStringList{"vellora", "--screenshot-delay", "-5"}, QStringList{"vellora", "--lang", "xx"},
          QStringList{"vellora", "--lang", ""}}) {
        EXPECT_FALSE(parseCommandLine(args).error.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST(CommandLine, AStartLinkIsTheOnePositionalArgument)
{
    auto line = parseCommandLine({"vellora", "?days=30&layers=plates", "--flat"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.link, "?days=30&layers=plates");
    EXPECT_TRUE(line.flat);

    // The "vellora:" prefix is stripped, leaving the same query as a bare link.
    line = parseCommandLine({"vellora", "vellora:?at=-20,-70,1500&flat=1"});
    EXPECT_EQ(line.link, "?at=-20,-70,1500&flat=1");

    EXPECT_TRUE(parseCommandLine({"vellora"}).link.isEmpty());
    // line still holds the prefixed parse, which had no fragment, so license stays false.
    EXPECT_FALSE(line.license);
    // The fragment comes off before the query is read; "#license" opens the legal notice.
    line = parseCommandLine({"vellora", "?days=30#license"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.link, "?days=30");
    EXPECT_TRUE(line.license);
    // Only a "license" fragment sets the flag; any other fragment is simply dropped.
    line = parseCommandLine({"vellora", "vellora:?days=30#top"});
    EXPECT_EQ(line.link, "?days=30");
    EXPECT_FALSE(line.license);
    // Two links, or something that is not a link, are refused like any bad option.
    EXPECT_FALSE(parseCommandLine({"vellora", "?days=1", "?days=2"}).error.isEmpty());
    EXPECT_FALSE(parseCommandLine({"vellora", "http://example.org/?days=1"}).error.isEmpty());
}

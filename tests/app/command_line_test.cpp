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
    line = parseCommandLine({"vellora", "--usgs-url=http://127.0.0.1:9/", "--screenshot-delay", "2000",
                             "--update-url", "https://127.0.0.1:9/latest.json"});
    EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    EXPECT_EQ(line.screenshotDelayMs, 2000);
}

TEST(CommandLine, BadArgumentsAreReported)
{
    for (const QStringList& args :
         {QStringList{"vellora", "--bogus"}, QStringList{"vellora", "--screenshot"},
          QStringList{"vellora", "stray"}, QStringList{"vellora", "--screenshot-delay", "soon"},
          QStringList{"vellora", "--screenshot-delay", "-5"}}) {
        EXPECT_FALSE(parseCommandLine(args).error.isEmpty()) << args.join(' ').toStdString();
    }
}

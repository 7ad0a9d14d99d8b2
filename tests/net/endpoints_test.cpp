/*
 * Checks how net::Endpoints chooses each service's base URL. A built-in default is used unless an
 * environment variable is set. A command-line option beats both. A value that is not an http or
 * https URL falls back to the default. It also checks that net::serviceUrl joins a base path to a
 * service path and keeps query items in the order they were added. Each test that touches the
 * variables holds an EnvGuard, so the next test starts with them unset.
 */
#include "net/Endpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct EnvGuard
{
    ~EnvGuard()
    {
        // Unsetting rather than restoring means a value set in the launching environment is also
        // gone after the first guard ends.
        for (const char* name :
             {"VELLORA_USGS_URL", "VELLORA_EMSC_URL", "VELLORA_EONET_URL", "VELLORA_UPDATE_URL"})
            unsetenv(name);
    }
};

TEST(Endpoints, DefaultsAreThePublicServices)
{
    // The guard only clears on exit, so this test relies on the launching environment and earlier
    // guards leaving all four variables unset.
    EnvGuard guard;
    const auto e = net::Endpoints::fromEnvironmentAndArgs({QStringLiteral("vellora")});
    EXPECT_EQ(e.usgs, QUrl(QStringLiteral("https://earthquake.usgs.gov")));
    EXPECT_EQ(e.emsc, QUrl(QStringLiteral("https://www.seismicportal.eu")));
    EXPECT_EQ(e.eonet, QUrl(QStringLiteral("https://eonet.gsfc.nasa.gov")));
}

TEST(Endpoints, OptionWinsOverEnvironmentInBothSpellings)
{
    EnvGuard guard;
    // Every variable is set, so each expectation shows which source won: usgs and eonet come from
    // options, emsc and update from the environment.
    setenv("VELLORA_USGS_URL", "http://127.0.0.1:1000", 1);
    setenv("VELLORA_EMSC_URL", "http://127.0.0.1:2000/emsc/", 1);
    setenv("VELLORA_EONET_URL", "http://127.0.0.1:3000", 1);
    setenv("VELLORA_UPDATE_URL", "https://127.0.0.1:4000/projects/vellora/app/latest.json", 1);
    // Both option spellings appear: `--name=value` in one argument and `--name value` split across
    // two.
    const auto e = net::Endpoints::fromEnvironmentAndArgs(
        {QStringLiteral("vellora"), QStringLiteral("--usgs-url=http://127.0.0.1:1111"),
         QStringLiteral("--eonet-url"), QStringLiteral("http://127.0.0.1:3333")});
    EXPECT_EQ(e.update.toString(), QStringLiteral("https://127.0.0.1:4000/projects/vellora/app/latest.json"));
    EXPECT_EQ(e.usgs.toString(), QStringLiteral("http://127.0.0.1:1111"));
    EXPECT_EQ(e.emsc.toString(), QStringLiteral("http://127.0.0.1:2000/emsc/"));
    EXPECT_EQ(e.eonet.toString(), QStringLiteral("http://127.0.0.1:3333"));
    // A second parse that sets only the update option: it overrides the environment value that is
    // still set from above.
    const auto o =
        net::Endpoints::fromEnvironmentAndArgs({QStringLiteral("vellora"), QStringLiteral("--update-url"),
                                                QStringLiteral("https://127.0.0.1:5/m.json")});
    EXPECT_EQ(o.update.toString(), QStringLiteral("https://127.0.0.1:5/m.json"));
}

TEST(Endpoints, ValuesThatAreNotHttpUrlsAreIgnored)
{
    EnvGuard guard;
    setenv("VELLORA_USGS_URL", "file:///etc/passwd", 1);
    // The file URL, the malformed emsc value and the trailing option with nothing after it each
    // leave their field at the default.
    const auto e = net::Endpoints::fromEnvironmentAndArgs(
        {QStringLiteral("--emsc-url=not a url"), QStringLiteral("--eonet-url")}); // option without a value
    // Comparing with a value-initialised Endpoints ties the fallback to the struct's own defaults
    // rather than to literal URLs.
    EXPECT_EQ(e.usgs, net::Endpoints{}.usgs);
    EXPECT_EQ(e.emsc, net::Endpoints{}.emsc);
    EXPECT_EQ(e.eonet, net::Endpoints{}.eonet);
}

TEST(Endpoints, ServiceUrlKeepsTheBasePathAndTheQueryOrder)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("b"), QStringLiteral("2"));
    // Item b is added before a, so finding b at index 0 shows the order is kept rather than
    // sorted.
    query.addQueryItem(QStringLiteral("a"), QStringLiteral("x&y=z"));
    // The base ends with a slash and the service path starts with one; the expected path has a
    // single slash between them, so the join does not double it.
    const QUrl url = net::serviceUrl(QUrl(QStringLiteral("http://127.0.0.1:9/prefix/")),
                                     QStringLiteral("/fdsnws/event/1/query"), query);
    EXPECT_EQ(url.path(), QStringLiteral("/prefix/fdsnws/event/1/query"));
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("b"));
    EXPECT_EQ(items[1].second, QStringLiteral("x&y=z")); // a value can never add a query key
}

} // namespace

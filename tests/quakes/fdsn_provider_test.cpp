// Any FDSN event service: which addresses are accepted, the query asked of it, and how each of
// its answers is taken.

#include "quakes/FdsnProvider.h"

#include "Fixtures.h"
#include "QuakeTestEnv.h"

#include <gtest/gtest.h>

namespace {

using quakes::CatalogueFormat;
using quakes::FdsnAnswer;

TEST(FdsnProvider, AcceptedAddresses)
{
    struct Case
    {
        const char* text;
        const char* accepted; // nullptr: refused
    };
    const Case cases[] = {
        {"https://webservices.ingv.it", "https://webservices.ingv.it"},
        {" https://www.seismicportal.eu/fdsnws/event/1?x=1#top ",
         "https://www.seismicportal.eu/fdsnws/event/1"},
        {"HTTPS://geofon.gfz-potsdam.de", "https://geofon.gfz-potsdam.de"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"}, // this machine: nothing on the way
        {"http://127.1.2.3", "http://127.1.2.3"},
        {"http://localhost:9000/fdsn", "http://localhost:9000/fdsn"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://webservices.ingv.it", nullptr},      // plain http over the network
        {"http://127.0.0.1.example.org", nullptr},    // only looks local
        {"http://10.0.0.5", nullptr},                 // a private network is still a network
        {"https://user:secret@example.org", nullptr}, // a password in the address
        {"ftp://example.org", nullptr},
        {"file:///etc/passwd", nullptr},
        {"https://", nullptr},
        {"webservices.ingv.it", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = quakes::parseProviderAddress(QString::fromLatin1(c.text));
        if (!c.accepted) {
            EXPECT_FALSE(url) << c.text;
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->toString(), QLatin1String(c.accepted)) << c.text;
    }
}

TEST(FdsnProvider, EventQueryUrl)
{
    struct Case
    {
        const char* base;
        quakes::FdsnEventQuery query;
        const char* url;
    };
    const Case cases[] = {
        {"https://webservices.ingv.it",
         {"2024-01-01", "2024-01-26", 2.5, 10000, CatalogueFormat::QuakeMl, false},
         "https://webservices.ingv.it/fdsnws/event/1/"
         "query?starttime=2024-01-01&endtime=2024-01-26&minmagnitude=2.5"
         "&limit=10000&format=xml&orderby=time"},
        {"https://www.seismicportal.eu/fdsnws/event/1/",
         {"2024-01-05T00:00:00", "2024-01-06T00:00:00", std::nullopt, std::nullopt, CatalogueFormat::FdsnText,
          true},
         "https://www.seismicportal.eu/fdsnws/event/1/"
         "query?starttime=2024-01-05T00:00:00&endtime=2024-01-06T00:00:00"
         "&format=text&orderby=time-asc"},
        {"http://127.0.0.1:8080/mirror/fdsnws/event/1/query",
         {"2024-01-01", "2024-01-02", 0.0, 1, CatalogueFormat::GeoJson, false},
         "http://127.0.0.1:8080/mirror/fdsnws/event/1/"
         "query?starttime=2024-01-01&endtime=2024-01-02&minmagnitude=0"
         "&limit=1&format=geojson&orderby=time"},
        // Text from the user is a query value, never more of the query.
        {"https://example.org",
         {"2024-01-01&format=xml", "2024", std::nullopt, std::nullopt, CatalogueFormat::Csv, false},
         "https://example.org/fdsnws/event/1/"
         "query?starttime=2024-01-01%26format%3Dxml&endtime=2024&format=csv"
         "&orderby=time"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            quakes::fdsnEventQueryUrl(QUrl(QLatin1String(c.base)), c.query).toString(QUrl::FullyEncoded),
            QLatin1String(c.url))
            << c.base;
}

TEST(FdsnProvider, AnswerClasses)
{
    struct Case
    {
        int status;
        const char* errorBody;
        FdsnAnswer answer;
    };
    const Case cases[] = {
        {200, "", FdsnAnswer::Events},
        {204, "", FdsnAnswer::NoEvents},
        {413, "", FdsnAnswer::TooMany},
        // The USGS wording, and others' for their own limits.
        {400, "Error 400: Bad Request\n\n20001 matching events exceeds search limit of 20000.",
         FdsnAnswer::TooMany},
        {400, "Error 400: Too many events requested, please reduce the time window", FdsnAnswer::TooMany},
        {400, "Error 400: Bad Request\n\nInvalid starttime", FdsnAnswer::Failed}, // a malformed query
        {404, "Error 404: No data", FdsnAnswer::Failed},
        {503, "", FdsnAnswer::Failed},
        {0, "", FdsnAnswer::Failed}, // no answer at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(quakes::classifyFdsnAnswer(c.status, c.errorBody), c.answer)
            << c.status << " " << c.errorBody;
}

TEST(FdsnProvider, AnswersAsFetchResults)
{
    const QByteArray text = readFixture(QStringLiteral("catalogues/emsc_text.txt"));
    const auto response = [](int status, QByteArray body, const char* error = "", QByteArray errorBody = {}) {
        net::HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.errorBody = std::move(errorBody);
        r.error = QString::fromLatin1(error);
        return r;
    };
    struct Case
    {
        const char* why;
        net::HttpResponse response;
        std::optional<int> limit;
        std::size_t records;
        bool overLimit;
        const char* error; // empty: ok
    };
    const Case cases[] = {
        {"events", response(200, text), std::nullopt, 4, false, ""},
        {"under the limit", response(200, text), 5, 4, false, ""},
        {"as many as the limit: the range may hold more", response(200, text), 4, 0, true, "more events"},
        {"no events", response(204, {}), 100, 0, false, ""},
        {"an empty 200", response(200, "\n"), std::nullopt, 0, false, ""},
        {"too many", response(413, {}, "HTTP 413"), std::nullopt, 0, true, "more events"},
        {"over the search limit", response(400, {}, "HTTP 400", "exceeds search limit of 20000"),
         std::nullopt, 0, true, "more events"},
        {"a bad request", response(400, {}, "HTTP 400", "Bad starttime"), std::nullopt, 0, false, "HTTP 400"},
        {"an error page instead of text", response(200, "<html><body>Service down</body></html>"),
         std::nullopt, 0, false, "the answer is not FDSN text"},
        {"a broken transfer", response(0, {}, "connection refused"), std::nullopt, 0, false,
         "connection refused"},
    };
    for (const Case& c : cases) {
        const quakes::FetchResult result =
            quakes::readFdsnAnswer(c.response, CatalogueFormat::FdsnText, c.limit);
        EXPECT_EQ(result.features->size(), c.records) << c.why;
        EXPECT_EQ(result.overLimit, c.overLimit) << c.why;
        if (*c.error)
            EXPECT_TRUE(result.error.contains(QLatin1String(c.error)))
                << c.why << ": " << result.error.toStdString();
        else
            EXPECT_TRUE(result.ok()) << c.why << ": " << result.error.toStdString();
    }
}

// A provider on loopback over real HTTP: the query arrives as built, and each kind of answer
// comes back as the range loads expect it (the ordinary HTTP client, 204 included).
TEST(FdsnProvider, AnswersOverHttp)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    const QByteArray text = readFixture(QStringLiteral("catalogues/emsc_text.txt"));
    const QByteArray xml = readFixture(QStringLiteral("catalogues/ingv_quakeml.xml"));
    fake.setHandler([&](const FakeServices::Request& request) -> std::optional<FakeServices::Reply> {
        const QString start = request.queryValue(QStringLiteral("starttime"));
        if (start == QLatin1String("2030-01-01")) return FakeServices::Reply{204, QByteArray()};
        if (start == QLatin1String("1990-01-01"))
            return FakeServices::Reply{413, QByteArray("Request too large")};
        FakeServices::Reply reply{
            200, request.queryValue(QStringLiteral("format")) == QLatin1String("text") ? text : xml};
        reply.contentType = "text/plain";
        return reply;
    });
    const auto base = quakes::parseProviderAddress(fake.baseUrl().toString() + QStringLiteral("/mirror"));
    ASSERT_TRUE(base);

    struct Case
    {
        const char* start;
        CatalogueFormat format;
        std::size_t records;
        bool overLimit;
    };
    const Case cases[] = {
        {"2024-01-05", CatalogueFormat::FdsnText, 4, false},
        {"2024-01-05", CatalogueFormat::QuakeMl, 2, false},
        {"2030-01-01", CatalogueFormat::QuakeMl, 0, false}, // 204: nothing matches
        {"1990-01-01", CatalogueFormat::QuakeMl, 0, true},  // 413: ask for less
    };
    net::HttpClient http;
    for (const Case& c : cases) {
        const quakes::FdsnEventQuery query{
            QString::fromLatin1(c.start), QStringLiteral("2030-02-01"), 2.0, 500, c.format, false};
        std::optional<quakes::FetchResult> result;
        http.get(quakes::fdsnEventQueryUrl(*base, query), [&](const net::HttpResponse& response) {
            result = quakes::readFdsnAnswer(response, query.format, query.limit);
        });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.start;
        EXPECT_EQ(result->features->size(), c.records) << c.start;
        EXPECT_EQ(result->overLimit, c.overLimit) << c.start;
        EXPECT_EQ(result->ok(), !c.overLimit) << c.start << " " << result->error.toStdString();
    }
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].path, QStringLiteral("/mirror/fdsnws/event/1/query"));
    EXPECT_EQ(requests[0].queryKeys(),
              (QStringList{"starttime", "endtime", "minmagnitude", "limit", "format", "orderby"}));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("format")), QStringLiteral("text"));
    EXPECT_EQ(requests[1].queryValue(QStringLiteral("format")), QStringLiteral("xml"));
}

} // namespace

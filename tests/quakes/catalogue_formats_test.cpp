// The catalogue formats: each reader on answers shaped like the providers', the writers' round trip
// back through the readers, format detection and file import, and the refused inputs.

#include "quakes/CatalogueFormats.h"
#include "quakes/CsvCatalogue.h"
#include "quakes/FdsnText.h"
#include "quakes/GeoJsonWrite.h"
#include "quakes/QuakeMl.h"

#include "Fixtures.h"
#include "QtPrint.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using quakes::CatalogueFormat;
using quakes::QuakeRecord;

// Dereferences the optional unchecked, so every string passed here must be a time the parser
// accepts.
qint64 utcMs(const char* iso)
{
    return *quakes::parseIsoDateTimeMs(QString::fromLatin1(iso));
}

// What one record read from a file must hold.
struct Expected
{
    // Records are matched to these in order; a nullopt depth or magnitude means the record must
    // have that field missing.
    const char* id;
    const char* time;
    double lat, lon;
    std::optional<double> depthKm, mag;
    const char* place;
    const char* updated = nullptr; // nullptr: missing
};

// Checks success, the skipped count and the record count before any field, so a wrong count stops
// the comparison. Every record must also come from the Main source; `what` labels each failure
// with the format under test.
void expectRecords(const quakes::ParseResult& result, std::initializer_list<Expected> expected,
                   qsizetype skipped, const char* what)
{
    ASSERT_TRUE(result.ok()) << what << ": " << result.error.toStdString();
    EXPECT_EQ(result.skipped, skipped) << what;
    ASSERT_EQ(result.records.size(), expected.size()) << what;
    std::size_t i = 0;
    for (const Expected& e : expected) {
        const QuakeRecord& r = result.records[i++];
        EXPECT_EQ(r.id(), e.id) << what;
        EXPECT_EQ(r.timeMs, utcMs(e.time)) << what << " " << e.id;
        EXPECT_DOUBLE_EQ(r.lat, e.lat) << what << " " << e.id;
        EXPECT_DOUBLE_EQ(r.lon, e.lon) << what << " " << e.id;
        EXPECT_EQ(std::optional<double>(r.depthKm), e.depthKm) << what << " " << e.id;
        EXPECT_EQ(std::optional<double>(r.mag), e.mag) << what << " " << e.id;
        EXPECT_EQ(r.place(), e.place) << what << " " << e.id;
        if (e.updated)
            EXPECT_EQ(r.updatedMs, utcMs(e.updated)) << what << " " << e.id;
        else
            EXPECT_FALSE(r.updatedMs) << what << " " << e.id;
        EXPECT_EQ(r.source(), quakes::RecordSource::Main) << what;
    }
}

// EXPECT rather than ASSERT: a missing fixture is reported, and the empty bytes then make the
// parser fail with its own message.
QByteArray catalogueFixture(const char* name)
{
    const QByteArray bytes = readFixture(QStringLiteral("catalogues/") + QLatin1String(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

// Wraps events in a QuakeML 1.2 root with the BED namespace as default. Its first 21 bytes are the
// `<?xml version="1.0"?>` prolog, which is why callers use mid(21) to put their own prolog and
// DOCTYPE in front.
QByteArray quakeMl(const QByteArray& events)
{
    return R"(<?xml version="1.0"?><q:quakeml xmlns:q="http://quakeml.org/xmlns/quakeml/1.2" )"
           R"(xmlns="http://quakeml.org/xmlns/bed/1.2"><eventParameters publicID="smi:x/p">)" +
           events + "</eventParameters></q:quakeml>";
}

// An INGV answer: the preferred of two origins and two magnitudes is taken wherever it stands,
// depth comes in metres, an event without magnitude or depth keeps them missing, and an event
// whose origin has no latitude is skipped.
TEST(QuakeMlRead, ProviderAnswers)
{
    // The INGV fixture holds three events; the one whose origin lacks a latitude accounts for the
    // skipped count of 1.
    expectRecords(quakes::parseQuakeMl(catalogueFixture("ingv_quakeml.xml")),
                  {{"37281111", "2024-01-05T09:30:12.340Z", 42.8315, 13.1118, 9.6, 2.4, "2 km SE Norcia (PG)",
                    "2024-01-05T10:02:11Z"},
                   {"37281150", "2024-01-05T11:04:50.120Z", 37.9, 16.35, std::nullopt, std::nullopt,
                    "Costa Calabra sud-orientale (Reggio di Calabria)"}},
                  1, "INGV");
    // USGS: the id from the publicID's eventid item, the place from the "earthquake name"
    // description before the Flinn-Engdahl region, the ANSS extension attributes passed over.
    expectRecords(quakes::parseQuakeMl(catalogueFixture("usgs_quakeml.xml")),
                  {{"us7000lm5m", "2024-01-01T07:10:09.476Z", 37.4874, 137.2703, 10.0, 7.5,
                    "Noto Peninsula, Japan", "2024-03-15T21:04:10.811Z"}},
                  0, "USGS");
}

// Each case gives the expected record count and, when there is one, the first record's magnitude
// and latitude. Latitude 1 means the first origin was used and 3 the second; magnitude 5.1 is the
// first and 5.6 the second.
TEST(QuakeMlRead, NamespacesAndFallbacks)
{
    struct Case
    {
        const char* why;
        QByteArray document;
        std::optional<double> mag;
        double lat;
        qsizetype records;
    };
    const QByteArray twoOrigins =
        "<origin publicID=\"o1\"><time><value>2024-01-01T00:00:00Z</value></time>"
        "<latitude><value>1</value></latitude><longitude><value>2</value></longitude>"
        "</origin><origin publicID=\"o2\"><time><value>2024-01-01T00:00:00Z</value>"
        "</time><latitude><value>3</value></latitude><longitude><value>4</value>"
        "</longitude></origin>";
    const QByteArray twoMags = "<magnitude publicID=\"m1\"><mag><value>5.1</value></mag></magnitude>"
                               "<magnitude publicID=\"m2\"><mag><value>5.6</value></mag></magnitude>";
    // The " o2 " case still picks the second origin, so preferred ids are compared after trimming
    // surrounding spaces.
    const Case cases[] = {
        {"no preferred ids: the first origin and magnitude",
         quakeMl("<event publicID=\"smi:x/e\">" + twoOrigins + twoMags + "</event>"), 5.1, 1, 1},
        {"preferred ids that match nothing: the first",
         quakeMl("<event "
                 "publicID=\"smi:x/e\"><preferredOriginID>o9</preferredOriginID><preferredMagnitudeID>m9</"
                 "preferredMagnitudeID>" +
                 twoOrigins + twoMags + "</event>"),
         5.1, 1, 1},
        {"preferred ids before their elements",
         quakeMl("<event publicID=\"smi:x/e\"><preferredOriginID> o2 "
                 "</preferredOriginID><preferredMagnitudeID>m2</preferredMagnitudeID>" +
                 twoOrigins + twoMags + "</event>"),
         5.6, 3, 1},
        {"BED elements under a prefix",
         R"(<q:quakeml xmlns:q="http://quakeml.org/xmlns/quakeml/1.2" xmlns:bed="http://quakeml.org/xmlns/bed/1.2"><bed:eventParameters><bed:event publicID="smi:x/e"><bed:origin><bed:latitude><bed:value>3</bed:value></bed:latitude><bed:longitude><bed:value>4</bed:value></bed:longitude></bed:origin></bed:event></bed:eventParameters></q:quakeml>)",
         std::nullopt, 3, 1},
        {"the real-time BED namespace",
         R"(<q:quakeml xmlns:q="http://quakeml.org/xmlns/quakeml/1.2" xmlns="http://quakeml.org/xmlns/bed-rt/1.2"><eventParameters><event><origin><latitude><value>3</value></latitude><longitude><value>4</value></longitude></origin></event></eventParameters></q:quakeml>)",
         std::nullopt, 3, 1},
        {"elements of another namespace are not the BED's",
         R"(<q:quakeml xmlns:q="http://quakeml.org/xmlns/quakeml/1.2" xmlns="http://example.org/other"><eventParameters><event><origin><latitude><value>3</value></latitude><longitude><value>4</value></longitude></origin></event></eventParameters></q:quakeml>)",
         std::nullopt, 0, 0},
        {"an event without an origin is skipped", quakeMl("<event>" + twoMags + "</event>"), std::nullopt, 0,
         0},
        {"a longitude out of range is skipped",
         quakeMl("<event><origin><latitude><value>3</value></latitude><longitude><value>181</value></"
                 "longitude></origin></event>"),
         std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        const auto result = quakes::parseQuakeMl(c.document);
        ASSERT_TRUE(result.ok()) << c.why << ": " << result.error.toStdString();
        ASSERT_EQ(qsizetype(result.records.size()), c.records) << c.why;
        // With no records there is nothing to compare, and records[0] would be out of range.
        if (c.records == 0) continue;
        EXPECT_EQ(std::optional<double>(result.records[0].mag), c.mag) << c.why;
        EXPECT_EQ(result.records[0].lat, c.lat) << c.why;
    }
}

// Refused whole, naming where and why. No entity is ever resolved or expanded: an external entity
// naming a real file does not read it, and a billion-laughs document is refused at its DTD.
TEST(QuakeMlRead, RefusedDocuments)
{
    // The file holds a known word; each refusal's message is checked not to contain it, proving
    // that no file content is read or echoed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    {
        QFile secret(secretPath);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET");
    }
    const QByteArray event = "<event><description><text>&e;</text></description><origin><latitude><value>1"
                             "</value></latitude><longitude><value>2</value></longitude></origin></event>";
    // A DOCTYPE whose general entity e names the secret file; the event's description refers to
    // &e;.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE q:quakeml [<!ENTITY e SYSTEM \"file://" +
                                secretPath.toUtf8() + "\">]>" + quakeMl(event).mid(21);
    // l0 is "ha" and each of l1 to l9 is ten references to the level below, so &l9; would expand
    // to 10^9 copies, 2×10^9 characters.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE q:quakeml [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>" + quakeMl(QByteArray(event).replace("&e;", "&l9;")).mid(21);
    // The same expansion asked for by an attribute's default value, and a parameter entity naming
    // the file, both inside the DTD itself.
    QByteArray defaults = laughs;
    // The expansion moves into a default attribute value. This case expects the entity expansion
    // limit message, not the one naming the document type declaration.
    defaults.replace("]>", "<!ATTLIST event kind CDATA \"&l9;\">]>");
    // A parameter entity naming the file, referenced as %p; inside the DTD so no element has to
    // use it.
    const QByteArray parameter = "<?xml version=\"1.0\"?><!DOCTYPE q:quakeml [<!ENTITY % p SYSTEM \"file://" +
                                 secretPath.toUtf8() + "\"> %p;]>" + quakeMl(event).mid(21);

    struct Case
    {
        const char* why;
        QByteArray document;
        const char* error; // part of the message
    };
    const Case cases[] = {
        {"an external entity", external, "document type declaration"},
        {"a billion laughs", laughs, "document type declaration"},
        {"a billion laughs in an attribute default", defaults, "entity expansion limit"},
        {"a parameter entity", parameter, "document type declaration"},
        {"an undeclared entity", quakeMl(event), "line 1"},
        {"not well-formed", quakeMl("<event><origin></event>"), "line 1"},
        {"truncated", quakeMl(event).chopped(30), "line 1"},
        {"another root element", "<?xml version=\"1.0\"?>\n<html><body/></html>", "<html>"},
        {"an older QuakeML", R"(<q:quakeml xmlns:q="http://quakeml.org/xmlns/quakeml/1.0"/>)", "quakeml/1.0"},
        {"empty", "", "QuakeML"},
    };
    // Every case must fail, give no records, name its expected fragment and never contain the
    // secret word.
    for (const Case& c : cases) {
        const auto result = quakes::parseQuakeMl(c.document);
        EXPECT_FALSE(result.ok()) << c.why;
        EXPECT_TRUE(result.records.empty()) << c.why;
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error)))
            << c.why << ": " << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QLatin1String("TOPSECRET"))) << c.why;
    }
}

// An EMSC text answer: its header, empty depth, magnitude and place fields, a line with a
// latitude that is no number and one cut short (both skipped).
TEST(FdsnTextRead, ProviderAnswer)
{
    // Two lines are skipped, the one with a non-numeric latitude and the one cut short, leaving
    // four records.
    expectRecords(
        quakes::parseFdsnText(catalogueFixture("emsc_text.txt")),
        {{"20240105_0000101", "2024-01-05T09:30:12.300Z", 42.83, 13.11, 10.0, 2.4, "CENTRAL ITALY"},
         {"20240105_0000102", "2024-01-05T10:01:02Z", 38.12, 22.05, std::nullopt, std::nullopt, "GREECE"},
         {"20240105_0000103", "2024-01-05T10:15:00.500Z", -33.4, -71.9, 35.5, 3.1, ""},
         {"20240105_0000106", "2024-01-05T10:30:00Z", 36.5, 27.3, 7.0, 2.0,
          "DODECANESE IS.-TURKEY BORDER REG"}},
        2, "EMSC text");
}

TEST(FdsnTextRead, HeadersAndRefusals)
{
    // INGV's header spells Depth/Km and adds EventType; a provider's own order is followed.
    const auto ingv = quakes::parseFdsnText("#EventID|Time|Latitude|Longitude|Depth/"
                                            "Km|Author|Catalog|Contributor|ContributorID|MagType|Magnitude|"
                                            "MagAuthor|EventLocationName|EventType\r\n"
                                            "37281111|2024-01-05T09:30:12.340000|42.8315|13.1118|9.6|SURVEY-"
                                            "INGV||||ML|2.4|--|2 km SE Norcia (PG)|"
                                            "earthquake\r\n");
    // The six-digit fraction .340000 reads as the same instant as .340Z.
    expectRecords(
        ingv, {{"37281111", "2024-01-05T09:30:12.340Z", 42.8315, 13.1118, 9.6, 2.4, "2 km SE Norcia (PG)"}},
        0, "INGV text");
    // Spaces around the bars are allowed. Columns are found by header name, so without EventID or
    // Depth the id is empty and the depth is missing.
    const auto reordered =
        quakes::parseFdsnText("# A comment before the header\n# Time | Latitude | Longitude | Magnitude\n"
                              "2024-01-05T09:30:00|1.5|2.5|3.5\n");
    expectRecords(reordered, {{"", "2024-01-05T09:30:00Z", 1.5, 2.5, std::nullopt, 3.5, ""}}, 0, "reordered");
    // A header line without a leading '#' is still taken as the header.
    const auto noHash =
        quakes::parseFdsnText("EventID|Time|Latitude|Longitude\ne1|2024-01-05T09:30:00|1|2\n");
    expectRecords(noHash, {{"e1", "2024-01-05T09:30:00Z", 1, 2, std::nullopt, std::nullopt, ""}}, 0,
                  "no '#'");
    // Without a header, the standard columns.
    const auto bare = quakes::parseFdsnText("e1|2024-01-05T09:30:00|1|2|3||||||4||Here\n");
    expectRecords(bare, {{"e1", "2024-01-05T09:30:00Z", 1, 2, 3.0, 4.0, "Here"}}, 0, "no header");

    const auto noLatitude =
        quakes::parseFdsnText("\n#EventID|Time|Lat|Longitude\ne|2024-01-05T09:30:00|1|2\n");
    EXPECT_FALSE(noLatitude.ok());
    EXPECT_EQ(noLatitude.error, QStringLiteral("FDSN text line 2: the header has no Latitude column"));
}

// A ComCat answer: quoted places with commas and doubled quotes, an empty magnitude and depth, and
// rows with a bad time, a latitude out of range and too few fields skipped.
TEST(CatalogueCsvRead, ComCatAnswer)
{
    // Three rows are skipped: the bad time, the latitude out of range and the row with too few
    // fields.
    expectRecords(quakes::parseCatalogueCsv(catalogueFixture("comcat.csv")),
                  {{"us7000lm5m", "2024-01-01T07:10:09.476Z", 37.4874, 137.2703, 10.0, 7.5,
                    "Noto Peninsula, Japan", "2024-03-15T21:04:10.811Z"},
                   {"ak024001abc", "2024-01-01T23:45:12.120Z", 61.2261, -149.9128, 36.4, std::nullopt,
                    "12 km NNW of Anchorage, Alaska", "2024-01-02T00:10:00Z"},
                   {"ci40612345", "2024-01-02T03:03:03.030Z", 35.7, -117.6, std::nullopt, 1.12,
                    "\"The Ridge\" area, CA", "2024-01-02T03:30:00Z"}},
                  3, "ComCat");
}

TEST(CatalogueCsvRead, OtherHeadersAndRefusals)
{
    // The differently named columns are still recognised, and a time with a space and no zone
    // reads as UTC. The blank CRLF line is neither a record nor a skip; only the row whose depth
    // is "abc" is skipped, giving 1.
    const auto other =
        quakes::parseCatalogueCsv("Magnitude,Lat,Lon,Depth_km,Origin_Time,Region\r\n"
                                  "4.1,-20.5,-70.25,33,2023-12-31 23:59:59.5,\"Tarapaca, Chile\"\r\n"
                                  "\r\n"
                                  "4.2,-21,-70,abc,2024-01-01 00:00:00,Chile\r\n");
    expectRecords(other, {{"", "2023-12-31T23:59:59.500Z", -20.5, -70.25, 33.0, 4.1, "Tarapaca, Chile"}}, 1,
                  "other header (a depth that is no number skipped)");
    // A quoted field may hold a newline; it stays one field, and the next line is still read as a
    // row.
    const auto multiline = quakes::parseCatalogueCsv("time,latitude,longitude,depth,mag,place\n"
                                                     "2024-01-01T00:00:00Z,1,2,3,4,\"two\nlines\"\n"
                                                     "2024-01-01T00:00:01Z,1,2,3,4,x\n");
    ASSERT_TRUE(multiline.ok());
    ASSERT_EQ(multiline.records.size(), 2u);
    EXPECT_EQ(multiline.records[0].place(), "two\nlines");

    struct Case
    {
        const char* why;
        QByteArray text;
        const char* error;
    };
    const Case cases[] = {
        {"a misspelt column", "time,lattitude,longitude,depth,mag\n2024-01-01T00:00:00Z,1,2,3,4\n",
         "CSV line 1: the header names no latitude column"},
        {"no depth column, after blank lines", "\n\ntime,latitude,longitude,mag\n",
         "CSV line 3: the header names no depth column"},
        {"a quote never closed",
         "time,latitude,longitude,depth,mag,place\n2024-01-01T00:00:00Z,1,2,3,4,x\n"
         "2024-01-01T00:00:00Z,1,2,3,4,\"open\n",
         "CSV line 3: a quoted field is never closed"},
        {"empty", "", "CSV: no header line"},
    };
    for (const Case& c : cases) {
        const auto result = quakes::parseCatalogueCsv(c.text);
        EXPECT_EQ(result.error, QLatin1String(c.error)) << c.why;
        EXPECT_TRUE(result.records.empty()) << c.why;
    }
}

// Records with what the formats must carry: no magnitude, no depth, no update time, a time
// before 1970, texts with the formats' own markup characters and non-ASCII letters.
std::vector<QuakeRecord> roundTripRecords()
{
    // The rows cover the edge cases: 0.0 magnitude present rather than missing, a negative
    // magnitude, latitude -90 and longitude 180. They also include a 1906 time with negative
    // milliseconds, an empty id, and an id with '/', '?' and '='.
    struct Row
    {
        const char* id;
        const char* place;
        const char* url;
        const char* time;
        double lat, lon;
        std::optional<double> depthKm, mag;
        const char* updated;
    };
    const Row rows[] = {
        {"us7000lm5m", "Noto Peninsula, Japan",
         "https://earthquake.usgs.gov/earthquakes/eventpage/us7000lm5m", "2024-01-01T07:10:09.476Z", 37.4874,
         137.2703, 10.0, 7.5, "2024-03-15T21:04:10.811Z"},
        {"emsc:1625301", "\"Quoted\" <b>&amp; Ñuñoa, Chile", "", "2024-01-05T09:30:12.001Z", -33.456789012345,
         -70.6, 0.123456789, -0.4, nullptr},
        {"ci/40?6=1", "Zürich 北京 Ελλάδα", "https://example.org/e/1", "1906-04-18T13:12:21Z", 37.75, -122.55,
         std::nullopt, 7.9, nullptr},
        {"ak0241", "", "", "2023-12-31T23:59:59.999Z", 61.0, -150.0, 656.25, std::nullopt,
         "2024-01-01T00:00:00Z"},
        {"", "no id", "", "1970-01-01T00:00:00Z", -90.0, 180.0, -3.5, 0.0, nullptr},
    };
    std::vector<QuakeRecord> records;
    for (const Row& row : rows) {
        QuakeRecord r;
        r.setTexts(QString::fromUtf8(row.id), QString::fromUtf8(row.place), QString::fromUtf8(row.url));
        r.timeMs = utcMs(row.time);
        r.lat = row.lat;
        r.lon = row.lon;
        r.depthKm = row.depthKm;
        r.mag = row.mag;
        if (row.updated) r.updatedMs = utcMs(row.updated);
        records.push_back(r);
    }
    // Called once, after every record's texts are set, as LargeDocumentsInPieces also does before
    // writing.
    quakes::packTexts(records);
    return records;
}

// Export then import gives the same records, field by field, for every field the format has.
TEST(CatalogueRoundTrip, EveryFormat)
{
    struct Case
    {
        CatalogueFormat format;
        bool updated, url; // the fields only some formats have
    };
    // GeoJSON carries the update time but the USGS reader does not read it.
    const Case cases[] = {{CatalogueFormat::QuakeMl, true, false},
                          {CatalogueFormat::FdsnText, false, false},
                          {CatalogueFormat::Csv, true, false},
                          {CatalogueFormat::GeoJson, false, true}};
    const std::vector<QuakeRecord> records = roundTripRecords();
    for (const Case& c : cases) {
        const std::string name = quakes::catalogueFormatName(c.format).toStdString();
        const QByteArray written = quakes::writeCatalogue(records, c.format);
        // What a writer produces must be detected as the format it was written in.
        EXPECT_EQ(quakes::detectCatalogueFormat(written), c.format) << name;
        const quakes::ParseResult read = quakes::parseCatalogue(written, c.format);
        ASSERT_TRUE(read.ok()) << name << ": " << read.error.toStdString();
        // No row may be dropped, not even the empty-id or 1906 one.
        EXPECT_EQ(read.skipped, 0) << name;
        ASSERT_EQ(read.records.size(), records.size()) << name;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const QuakeRecord& a = records[i];
            const QuakeRecord& b = read.records[i];
            EXPECT_EQ(b.id(), a.id()) << name << " " << i;
            EXPECT_EQ(b.place(), a.place()) << name << " " << i;
            EXPECT_EQ(b.timeMs, a.timeMs) << name << " " << i;
            // Compared exactly, so the writers must print enough digits for a value such as
            // -33.456789012345 to read back as the same double.
            EXPECT_EQ(b.lat, a.lat) << name << " " << i;
            EXPECT_EQ(b.lon, a.lon) << name << " " << i;
            EXPECT_EQ(b.depthKm, a.depthKm) << name << " " << i;
            EXPECT_EQ(b.mag, a.mag) << name << " " << i;
            if (c.updated) {
                EXPECT_EQ(b.updatedMs, a.updatedMs) << name << " " << i;
            }
            if (c.url) {
                EXPECT_EQ(b.url(), a.url()) << name << " " << i;
            }
        }
    }
}

// Depths in QuakeML are metres; the kilometres come back as the same double, not one rounding off.
TEST(CatalogueRoundTrip, QuakeMlDepthsExact)
{
    // Only depths are set; they range from 1e-7 to 1234567.891 km and include a negative one.
    std::vector<QuakeRecord> records;
    for (const double km : {0.1, 0.001, 12.345678901, 1e-7, 700.0000001, 33.3, -0.25, 1234567.891}) {
        QuakeRecord r;
        r.depthKm = km;
        records.push_back(r);
    }
    const QByteArray written = quakes::writeQuakeMl(records);
    // Kilometres are written as metres: 12.345678901 km appears as 12345.678901.
    EXPECT_TRUE(written.contains("<depth><value>12345.678901</value></depth>"));
    const auto read = quakes::parseQuakeMl(written);
    ASSERT_EQ(read.records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(read.records[i].depthKm, records[i].depthKm) << *records[i].depthKm;
}

// A large document is read in pieces at once; the records are the same, in the same order, as
// read whole, and a piece cut inside a comment or a broken event near the end still gives what the
// whole document does.
TEST(QuakeMlRead, LargeDocumentsInPieces)
{
    // 40000 records. Latitudes cycle through -89.5 to 89.5 and magnitudes through 0.0 to 8.9.
    std::vector<QuakeRecord> records(40000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].setTexts(QStringLiteral("e%1").arg(i), QStringLiteral("place %1").arg(i), QString());
        records[i].timeMs = qint64(i) * 1000;
        records[i].lat = double(i % 180) - 89.5;
        records[i].mag = double(i % 90) / 10.0;
    }
    quakes::packTexts(records);
    const QByteArray written = quakes::writeQuakeMl(records);
    // 20 << 20 is 20 MiB, so the document is large enough to be read in pieces.
    ASSERT_GT(written.size(), 20 << 20);
    QByteArray commented = written;
    // After every event, a comment holding "</event>" and an element whose text is "event>" are
    // added. A split that searches the raw text for "</event>" would cut in the wrong place.
    commented.replace("</event>\n", "</event><!-- a stray </event> --><other>event></other>\n");
    QByteArray broken = written;
    // An unclosed <broken> in the last event leaves the document not well-formed.
    broken.insert(broken.lastIndexOf("<origin"), "<broken>");

    // ASSERT rather than EXPECT, so a mismatch stops at the first index instead of reporting up to
    // 40000 failures.
    for (const QByteArray& document : {written, commented}) {
        const auto read = quakes::parseQuakeMl(document);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        ASSERT_EQ(read.records.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(read.records[i].id(), records[i].id()) << i;
            ASSERT_EQ(read.records[i].place(), records[i].place()) << i;
            ASSERT_EQ(read.records[i].timeMs, records[i].timeMs) << i;
        }
    }
    const auto failed = quakes::parseQuakeMl(broken);
    EXPECT_TRUE(failed.records.empty());
    // The expected line is 40000 + 3 = 40003. This ties the reported line to the position in the
    // whole document, not within the piece that held the error.
    EXPECT_TRUE(failed.error.startsWith(QStringLiteral("QuakeML line %1,").arg(records.size() + 3)))
        << failed.error.toStdString();
}

TEST(CatalogueFormats, DetectionFromContent)
{
    struct Case
    {
        const char* why;
        QByteArray head;
        std::optional<CatalogueFormat> format;
    };
    // A byte-order mark, prolog, comment or leading whitespace is passed over. XML with another
    // root and unknown bytes give no format, and a bar in a later CSV row does not turn CSV into
    // FDSN text.
    const Case cases[] = {
        {"QuakeML after a BOM, prolog and comment",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x -->\n<q:quakeml", CatalogueFormat::QuakeMl},
        {"other XML", "<?xml version=\"1.0\"?><kml>", std::nullopt},
        {"GeoJSON", "  \n{\"type\":\"FeatureCollection\"", CatalogueFormat::GeoJson},
        {"FDSN text", "#EventID|Time|Latitude\n", CatalogueFormat::FdsnText},
        {"CSV whose places hold bars later on", "time,latitude\n1,2|3\n", CatalogueFormat::Csv},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt},
        {"prose", "Dear reader\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quakes::detectCatalogueFormat(c.head), c.format) << c.why;
}

// A file's content decides its format; a suffix that promises another is refused, naming both,
// and nothing of the file is taken.
TEST(CatalogueFormats, FileImport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray csv = catalogueFixture("comcat.csv");
    const QByteArray xml = catalogueFixture("ingv_quakeml.xml");
    const QByteArray text = catalogueFixture("emsc_text.txt");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::optional<CatalogueFormat> format; // nothing: refused before reading
        const char* error;                     // empty: imported
    };
    // The content decides the format. An uppercase .QML suffix, no suffix, and a .txt file holding
    // CSV are all accepted. A mismatch leaves the format empty, while broken.xml is detected as
    // QuakeML and only then fails while being read.
    const Case cases[] = {
        {"comcat.csv", csv, CatalogueFormat::Csv, ""},
        {"events.QML", xml, CatalogueFormat::QuakeMl, ""},
        {"answer", text, CatalogueFormat::FdsnText, ""},
        {"comcat.txt", csv, CatalogueFormat::Csv, ""},
        {"events.csv", xml, std::nullopt, "events.csv is named as CSV but holds QuakeML"},
        {"events.geojson", text, std::nullopt, "events.geojson is named as GeoJSON but holds FDSN text"},
        {"picture.xml", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt,
         "picture.xml is not an earthquake catalogue in QuakeML, FDSN text, CSV or GeoJSON"},
        {"broken.xml", xml.left(xml.size() / 2), CatalogueFormat::QuakeMl, "broken.xml: QuakeML line"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        const quakes::CatalogueImport imported = quakes::importCatalogueFile(path);
        EXPECT_EQ(imported.format, c.format) << c.name;
        // An empty error string marks a case expected to import.
        if (!*c.error) {
            EXPECT_TRUE(imported.result.ok()) << c.name << ": " << imported.result.error.toStdString();
            EXPECT_FALSE(imported.result.records.empty()) << c.name;
        } else {
            EXPECT_TRUE(imported.result.error.startsWith(QLatin1String(c.error)))
                << c.name << ": " << imported.result.error.toStdString();
            EXPECT_TRUE(imported.result.records.empty()) << c.name;
        }
    }
    // A file that does not exist is reported under its name.
    EXPECT_TRUE(quakes::importCatalogueFile(dir.filePath(QStringLiteral("missing.csv")))
                    .result.error.contains(QLatin1String("missing.csv")));
}

// A 2 GB file (sparse: it takes no disk) is refused by its size before any of it is read.
TEST(CatalogueFormats, HugeFileRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same refusal for each name, whether the suffix is XML, CSV or missing.
    for (const char* name : {"huge.xml", "huge.csv", "huge"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("time,latitude,longitude,depth,mag\n");
        // qint64(2) << 30 is 2^30 × 2 bytes, shown as "2.0 GB". Resizing after the short header
        // leaves the rest sparse.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
        file.close();
        const auto imported = quakes::importCatalogueFile(path);
        EXPECT_TRUE(
            imported.result.error.startsWith(QLatin1String(name) + QStringLiteral(" is 2.0 GB, more than")))
            << imported.result.error.toStdString();
        EXPECT_TRUE(imported.result.records.empty());
    }
    // A CSV file over its own format's limit, though under the largest.
    const QString path = dir.filePath(QStringLiteral("big.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("time,latitude,longitude,depth,mag\n" +
               QByteArray("2024-01-01T00:00:00Z,1,2,3,4\n").repeated(4000)); // CSV as far as it is looked at
    // 300 << 20 bytes is "300.0 MB". Its content is detected as CSV, so the CSV limit of 256.0 MB
    // applies rather than the largest limit.
    ASSERT_TRUE(file.resize(qint64(300) << 20));
    file.close();
    EXPECT_EQ(quakes::importCatalogueFile(path).result.error,
              QStringLiteral("big.dat is 300.0 MB, more than the 256.0 MB a CSV file may have"));
}

TEST(CatalogueFormats, FileExport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<QuakeRecord> records = roundTripRecords();
    // Each format is written to a file with that format's own suffix, so importing must give back
    // the same format and record count.
    for (const CatalogueFormat format : quakes::CATALOGUE_FORMATS) {
        const QString path = dir.filePath(QStringLiteral("export.") + quakes::catalogueFileSuffix(format));
        ASSERT_EQ(quakes::exportCatalogueFile(path, records, format), QString());
        const auto imported = quakes::importCatalogueFile(path);
        EXPECT_EQ(imported.format, format);
        EXPECT_EQ(imported.result.records.size(), records.size());
    }
    // A write into a directory that does not exist returns an error beginning with the file's
    // name.
    const QString error = quakes::exportCatalogueFile(dir.filePath(QStringLiteral("no/such/dir/e.csv")),
                                                      records, CatalogueFormat::Csv);
    EXPECT_TRUE(error.startsWith(QLatin1String("cannot write e.csv"))) << error.toStdString();
}

} // namespace

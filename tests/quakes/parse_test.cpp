/*
 * Exercises the parsers that turn USGS GeoJSON and EMSC feature bodies into QuakeRecord lists,
 * along with the pieces they rely on: the optional numbers on a record, the shared text store for
 * ids, places and page addresses, the per-reason skip counts and their log lines, and the ISO date
 * reader and writer. Bodies come from fixture files under services/ or are built inline with
 * collection and usgsFeature, so each case changes one member at a time. A result is either ok,
 * with records and skip counts, or failed, with an error and no records. The fuzz test at the end
 * checks that split for thousands of mutated bodies.
 */
#include "quakes/QuakeParse.h"

#include "Fixtures.h"
#include "LogCapture.h"
#include "QtPrint.h"
#include "quakes/IsoDates.h"
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using quakes::EmscFeature;
using quakes::parseEmscFeatures;
using quakes::parseUsgsFeatures;
using quakes::SkipReason;

// The base handed to every EMSC parse. ReshapesARecord shows the page address built from it: this
// base, then Earthquake_information/earthquake.php?id=, then the source id.
const QUrl PAGE_BASE(QStringLiteral("https://www.emsc-csem.org"));

// An open failure is recorded with EXPECT and not ASSERT, because ASSERT cannot be used in a
// function that returns a value. The test then goes on with whatever readAll gives, and its later
// assertions report the failure.
QByteArray fixture(const QString& name)
{
    QFile file(fixturePath(QStringLiteral("services/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The caller joins several feature texts with commas before passing them in. This lets one body
// mix kept and skipped features.
QByteArray collection(const QByteArray& features)
{
    return "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}";
}

// Every feature built here has the id "us1". The coordinates text is inserted verbatim, so cases
// can pass "null", "[]" or "[10]" to reach each position check.
QByteArray usgsFeature(const QByteArray& properties, const QByteArray& coordinates)
{
    return "{\"type\":\"Feature\",\"properties\":{" + properties +
           "},\"geometry\":{\"type\":\"Point\",\"coordinates\":" + coordinates + "},\"id\":\"us1\"}";
}

// A record's optional numbers read like std::optional and survive the trip through it, zero and
// negative values included; a missing one stays missing.
TEST(QuakeRecordNumbers, OptionalNumbersReadLikeStdOptional)
{
    // A default record has every optional number missing, and the OrZero helpers then return 0
    // rather than failing.
    quakes::QuakeRecord r;
    EXPECT_FALSE(r.mag);
    EXPECT_FALSE(r.timeMs.has_value());
    EXPECT_EQ(r.depthKm, std::nullopt);
    EXPECT_EQ(quakes::magOrZero(r), 0.0);
    EXPECT_EQ(quakes::timeOrZero(r), 0);

    // Zero and negative values must count as present. Only an empty optional means the value is
    // missing.
    r.mag = 0.0;
    r.depthKm = std::optional<double>(-2.5);
    r.timeMs = qint64(-1);
    r.updatedMs = std::optional<qint64>();
    EXPECT_TRUE(r.mag);
    EXPECT_EQ(r.mag, 0.0);
    EXPECT_EQ(*r.depthKm, -2.5);
    EXPECT_EQ(r.timeMs.value(), -1);
    EXPECT_FALSE(r.updatedMs);
    const std::optional<double> depth = r.depthKm;
    EXPECT_EQ(depth, std::optional<double>(-2.5));
    const std::optional<qint64> updated = r.updatedMs;
    EXPECT_EQ(updated, std::nullopt);

    // Resetting the copy's magnitude must leave the original's alone. Calling value() on the
    // now-empty member throws bad_optional_access, just as std::optional does.
    quakes::QuakeRecord copy = r;
    EXPECT_TRUE(copy.mag == r.mag && copy.timeMs == r.timeMs && copy.updatedMs == r.updatedMs);
    copy.mag.reset();
    EXPECT_FALSE(copy.mag == r.mag);
    EXPECT_THROW((void)copy.mag.value(), std::bad_optional_access);
}

// The place with "ë" checks that UTF-8 text is decoded. The last fixture record has "mag": null,
// and that magnitude must stay missing rather than become 0.
TEST(UsgsParse, ReadsTheSummaryFeedFixture)
{
    const auto result = parseUsgsFeatures(fixture(QStringLiteral("usgs_summary.geojson")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.records.size(), 5u);
    const auto& first = result.records[0];
    EXPECT_EQ(first.id(), QStringLiteral("us7000m1a1"));
    EXPECT_EQ(first.mag, 5.2);
    EXPECT_EQ(first.place(), QStringLiteral("45 km SSW of Kokopo, Papua New Guinea"));
    EXPECT_EQ(first.timeMs, 1710040000000);
    EXPECT_EQ(first.url(), QStringLiteral("https://earthquake.usgs.gov/earthquakes/eventpage/us7000m1a1"));
    EXPECT_DOUBLE_EQ(first.lon, 152.0123);
    EXPECT_DOUBLE_EQ(first.lat, -4.6567);
    EXPECT_EQ(first.depthKm, 35.2);
    EXPECT_EQ(result.records[3].place(), QStringLiteral("10 km NNE of Durrës, Albania"));
    EXPECT_FALSE(result.records[4].mag.has_value()); // "mag": null
}

// The texts of a parse share one store, which lives as long as any record copied out of it, and
// compare equal to the same text in any encoding. A text set by hand replaces only itself.
TEST(UsgsParse, TextsShareOneStoreThatOutlivesTheParse)
{
    // Declared outside the inner block, so that after result is destroyed this copy is the only
    // record still using the store.
    quakes::QuakeRecord kept;
    const quakes::TextStore* store = nullptr;
    {
        const auto result = parseUsgsFeatures(fixture(QStringLiteral("usgs_summary.geojson")));
        ASSERT_TRUE(result.ok());
        // Every record of one parse must report the same store pointer.
        store = result.records[0].textStore();
        ASSERT_NE(store, nullptr);
        for (const auto& r : result.records)
            EXPECT_EQ(r.textStore(), store);
        kept = result.records[3];
    }
    EXPECT_EQ(kept.textStore(), store);
    EXPECT_EQ(kept.place(), QStringLiteral("10 km NNE of Durrës, Albania"));
    EXPECT_EQ(kept.place().toString(), QStringLiteral("10 km NNE of Durrës, Albania"));
    // Case-insensitive search matches the accented letter, while the unaccented spelling compares
    // unequal. Comparison works on the decoded characters and does not fold accents.
    EXPECT_TRUE(kept.place().contains(QStringLiteral("durrës"), Qt::CaseInsensitive));
    EXPECT_NE(kept.place(), QStringLiteral("10 km NNE of Durres, Albania"));

    const QString id = kept.id(), url = kept.url();
    // Setting one text gives the record a store of its own. The id and url must still read back
    // unchanged, and later setSource and setId calls must not disturb the new place.
    kept.setPlace(QStringLiteral("北京"));
    EXPECT_NE(kept.textStore(), store);
    EXPECT_EQ(kept.place(), QStringLiteral("北京"));
    EXPECT_EQ(kept.id(), id);
    EXPECT_EQ(kept.url(), url);
    kept.setSource(quakes::RecordSource::Emsc);
    kept.setId("Café");
    EXPECT_EQ(kept.id(), QStringLiteral("Café"));
    EXPECT_EQ(kept.place(), QStringLiteral("北京"));
    EXPECT_EQ(kept.source(), quakes::RecordSource::Emsc) << "the texts keep the source beside them";
    // An empty place compares equal to both a null QString and an empty C string.
    kept.setPlace(QString());
    EXPECT_TRUE(kept.place().isEmpty());
    EXPECT_EQ(kept.place(), QString());
    EXPECT_EQ(kept.place(), "");
}

// A page address that is a base followed by the id (or the id's part after its "source:" tag)
// keeps no text of its own: the store holds each base once and the id's bytes serve both. Any other
// address is kept whole, and every address reads back as it was sent, also after the parse.
TEST(UsgsParse, PageAddressesReuseTheIdsBytes)
{
    // USGS event-page prefix. The first two cases append the id to it, so the address adds no
    // bytes beyond the id.
    const QByteArray base = "https://earthquake.usgs.gov/earthquakes/eventpage/";
    auto feature = [](const QByteArray& id, const QByteArray& url) {
        return "{\"type\":\"Feature\",\"properties\":{\"mag\":1,\"time\":1,\"url\":" + url +
               "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2,3]},\"id\":" + id + "}";
    };
    const struct
    {
        QByteArray id, url;
        QString expected;
        int ownBytes; // store bytes the address adds beyond the id
    } cases[] = {
        {"\"us7000m1a1\"", "\"" + base + "us7000m1a1\"", QString::fromUtf8(base + "us7000m1a1"), 0},
        {"\"ci40000001\"", "\"" + base + "ci40000001\"", QString::fromUtf8(base + "ci40000001"), 0},
        {"\"emsc:1612350\"", "\"https://www.emsc-csem.org/earthquake.php?id=1612350\"",
         QStringLiteral("https://www.emsc-csem.org/earthquake.php?id=1612350"), 0},
        {"\"us1\"", "\"https://example.org/other/page\"", QStringLiteral("https://example.org/other/page"),
         30},
        {"\"us2\"", "\"us2\"", QStringLiteral("us2"), 3}, // nothing before the id: kept whole
        {"\"us3\"", "\"https://example.org/\\u00e9/us3\"", QStringLiteral("https://example.org/é/us3"), 0},
        {"\"us4\"", "null", QString(), 0},
        {"\"\"", "\"https://example.org/x\"", QStringLiteral("https://example.org/x"), 21},
    };
    // Holds a copy of each case's record past its parse. The final check reads the last case's
    // address after every result is gone.
    quakes::QuakeRecord kept;
    for (const auto& c : cases) {
        const auto result = parseUsgsFeatures(collection(feature(c.id, c.url)));
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        ASSERT_EQ(result.records.size(), 1u) << c.url.toStdString();
        const quakes::QuakeRecord& r = result.records[0];
        EXPECT_EQ(r.url(), c.expected) << c.url.toStdString();
        EXPECT_EQ(r.url().toString(), c.expected);
        EXPECT_EQ(r.url().isEmpty(), c.expected.isEmpty());
        // The id's UTF-8 size, so the subtraction leaves only the bytes the address itself added.
        const qsizetype idBytes = qsizetype(r.id().utf8().size());
        EXPECT_EQ(r.textStore()->bytes.size() - idBytes, c.ownBytes) << c.url.toStdString();
        kept = r;
    }
    EXPECT_EQ(kept.url(), QStringLiteral("https://example.org/x"));

    // Addresses made one by one, and records packed into one store, keep the same texts.
    std::vector<quakes::QuakeRecord> records(3);
    // The two EMSC addresses end in the number after the "emsc:" tag and share one base. After
    // packTexts, all three records share one store, and that store records that base only once.
    // The third address has no id to end in, so it is stored whole.
    records[0].setTexts("emsc:7", {}, "https://www.emsc-csem.org/Earthquake_information/earthquake.php?id=7");
    records[1].setTexts("emsc:8", {}, "https://www.emsc-csem.org/Earthquake_information/earthquake.php?id=8");
    records[2].setUrl("https://example.org/page");
    quakes::packTexts(records);
    EXPECT_EQ(records[0].url(),
              QStringLiteral("https://www.emsc-csem.org/Earthquake_information/earthquake.php?id=7"));
    EXPECT_EQ(records[1].url(),
              QStringLiteral("https://www.emsc-csem.org/Earthquake_information/earthquake.php?id=8"));
    EXPECT_EQ(records[2].url(), QStringLiteral("https://example.org/page"));
    EXPECT_EQ(records[0].textStore(), records[2].textStore());
    EXPECT_EQ(records[0].textStore()->prefixes.size(), 1u);
}

TEST(UsgsParse, WholeBodyFailures)
{
    const QByteArray full = fixture(QStringLiteral("usgs_summary.geojson"));
    // Each body must fail as a whole. The cases are: no body, HTML, a top-level array, "features"
    // as a text or an object, a body cut to half, a body missing its closing bytes, a collection
    // missing its final brace, and a stray 0xff byte after valid JSON.
    const QByteArray cases[] = {
        "",
        "<html>Service unavailable</html>",
        "[1,2,3]",
        "{\"features\":\"none\"}",
        "{\"features\":{\"0\":{}}}",
        full.left(full.size() / 2),
        full.left(full.size() - 3),
        "{\"features\":[{\"geometry\":{\"coordinates\":[1,2,3]}}]",
        "{\"features\":[]}\xff",
    };
    for (const QByteArray& body : cases) {
        const auto result = parseUsgsFeatures(body);
        EXPECT_FALSE(result.ok()) << body.left(60).toStdString();
        EXPECT_TRUE(result.records.empty());
    }
}

// A body with room after its end is read where it is, and nothing past its end is read: a body
// cut short stays cut short even where the rest of the text still lies in that room.
TEST(UsgsParse, ABodyWithRoomAfterItIsReadWhereItIs)
{
    const QByteArray full = fixture(QStringLiteral("usgs_summary.geojson"));
    // Builds a body with at least 256 bytes of spare capacity after its data. Truncating keeps
    // that capacity and leaves the cut-off bytes in it, so a parser that read past size() would
    // find a complete body.
    const auto roomy = [&](qsizetype size) {
        QByteArray body;
        body.reserve(full.size() + 256);
        body.append(full);
        body.truncate(size);
        return body;
    };
    // A view of the fixture with no spare room serves as the reference result for the in-place
    // read.
    const auto copied = parseUsgsFeatures(QByteArray::fromRawData(full.constData(), full.size()));
    ASSERT_TRUE(copied.ok());
    QByteArray whole = roomy(full.size());
    ASSERT_GE(whole.data_ptr().freeSpaceAtEnd(), 64);
    const auto inPlace = parseUsgsFeatures(whole);
    ASSERT_TRUE(inPlace.ok()) << inPlace.error.toStdString();
    ASSERT_EQ(inPlace.records.size(), copied.records.size());
    for (std::size_t i = 0; i < copied.records.size(); ++i) {
        EXPECT_EQ(inPlace.records[i].id(), copied.records[i].id());
        EXPECT_EQ(inPlace.records[i].place(), copied.records[i].place());
        EXPECT_EQ(inPlace.records[i].mag, copied.records[i].mag);
    }
    // The fixture ends with "]}\n". Cutting 2 bytes leaves a trailing "]", and cutting 3 drops
    // both closing brackets. Every cut must fail even though the rest of the text still lies in
    // the buffer.
    for (const qsizetype cut : {full.size() - 2, full.size() - 3, full.size() / 2}) { // it ends "]}\n"
        const auto result = parseUsgsFeatures(roomy(cut));
        EXPECT_FALSE(result.ok()) << "cut at " << cut;
        EXPECT_TRUE(result.records.empty());
    }
}

TEST(UsgsParse, MissingFeaturesIsAnEmptyList)
{
    // A missing "features" member gives an ok, empty result. A "features" member of the wrong type
    // fails instead (see WholeBodyFailures).
    const auto result = parseUsgsFeatures("{\"type\":\"FeatureCollection\",\"metadata\":{\"count\":0}}");
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.records.empty());
}

// Each skipped feature is counted under the first check it fails.
TEST(UsgsParse, FeaturesWithoutAUsablePositionAreSkipped)
{
    const struct
    {
        QByteArray feature;
        std::optional<SkipReason> reason; // nothing: kept
    } cases[] = {
        {"{\"type\":\"Feature\",\"properties\":{\"mag\":2}}", SkipReason::NoGeometry},
        {"{\"type\":\"Feature\",\"geometry\":null}", SkipReason::NoGeometry},
        {"{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\"}}", SkipReason::NoGeometry},
        {usgsFeature("\"mag\":2", "null"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[]"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[10]"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[\"10\",\"20\",5]"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[10,95,5]"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[-181,20,5]"), SkipReason::BadPosition},
        {usgsFeature("\"mag\":2", "[1e999,20,5]"), SkipReason::BadPosition},
        {"\"not a feature\"", SkipReason::NotAnObject},
        {"42", SkipReason::NotAnObject},
        {"[]", SkipReason::NotAnObject},
        {usgsFeature("\"mag\":2", "[10,20]"), std::nullopt}, // kept: depth may be missing
    };
    // Every case is also joined into one collection, to check that the per-reason counts of a
    // mixed body add up.
    QByteArray joined;
    // Indexed by each reason's enum value, the same layout as result.skippedFor.
    std::array<qsizetype, quakes::SKIP_REASON_COUNT> expected{};
    for (const auto& c : cases) {
        joined += (joined.isEmpty() ? "" : ",") + c.feature;
        const auto alone = parseUsgsFeatures(collection(c.feature));
        ASSERT_TRUE(alone.ok()) << c.feature.toStdString();
        EXPECT_EQ(alone.records.size(), c.reason ? 0u : 1u) << c.feature.toStdString();
        if (c.reason) {
            EXPECT_EQ(alone.skippedBecause(*c.reason), 1) << c.feature.toStdString();
            ++expected[std::size_t(*c.reason)];
        }
    }
    const auto result = parseUsgsFeatures(collection(joined));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Only the last case is kept, so 13 of the 14 features are skipped.
    EXPECT_EQ(result.skipped, qsizetype(std::size(cases)) - 1);
    EXPECT_EQ(result.skippedFor, expected);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_FALSE(result.records[0].depthKm.has_value());

    // The log has one line per reason, with its count.
    LogCapture log;
    LogCapture::clear();
    quakes::logSkippedFeatures("USGS", result);
    const QStringList lines = LogCapture::lines();
    // Three, three and seven are the tallies of the cases above. The test expects the lines in
    // exactly this order.
    EXPECT_EQ(lines, (QStringList{"USGS: 3 features skipped: not an object",
                                  "USGS: 3 features skipped: without a geometry",
                                  "USGS: 7 features skipped: without a usable position"}));
    LogCapture::clear();
    quakes::logSkippedFeatures("USGS", parseUsgsFeatures(collection("1")));
    // A count of one uses the singular "feature".
    EXPECT_EQ(LogCapture::lines(), QStringList{"USGS: 1 feature skipped: not an object"});
    LogCapture::clear();
    // Empty properties and a two-number position give a kept record, so nothing is logged.
    quakes::logSkippedFeatures("USGS", parseUsgsFeatures(collection(usgsFeature("", "[1,2]"))));
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << "nothing skipped, nothing said";
}

// The answer to an event-id query is the event's Feature itself, without a `features` array: it
// is read as a list of that one feature, or as one skipped feature when it is unusable.
TEST(UsgsParse, ASingleFeatureIsAListOfOne)
{
    // A USGS single-event body is a Feature with extra members such as "products". It must still
    // give one record with its id, magnitude, time, latitude and place.
    const QByteArray event =
        "{\"type\":\"Feature\",\"properties\":{\"mag\":7.8,\"place\":\"Pazarcik\",\"time\":1675646254342,"
        "\"url\":\"https://earthquake.usgs.gov/earthquakes/eventpage/"
        "us6000jllz\",\"products\":{\"origin\":[]}},"
        "\"geometry\":{\"type\":\"Point\",\"coordinates\":[37.0143,37.2256,10]},\"id\":\"us6000jllz\"}";
    const auto result = parseUsgsFeatures(event);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].id(), QStringLiteral("us6000jllz"));
    EXPECT_EQ(result.records[0].mag, 7.8);
    EXPECT_EQ(result.records[0].timeMs, 1675646254342);
    EXPECT_DOUBLE_EQ(result.records[0].lat, 37.2256);
    EXPECT_EQ(result.records[0].place(), QStringLiteral("Pazarcik"));

    // The type may come last; an unusable one is a skipped feature, not an empty answer.
    const auto last = parseUsgsFeatures(
        "{\"geometry\":{\"coordinates\":[1,2,3]},\"id\":\"x\",\"properties\":{},\"type\":\"Feature\"}");
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.records.size(), 1u);
    const auto unusable = parseUsgsFeatures("{\"type\":\"Feature\",\"properties\":{\"mag\":2}}");
    ASSERT_TRUE(unusable.ok());
    EXPECT_TRUE(unusable.records.empty());
    EXPECT_EQ(unusable.skippedBecause(SkipReason::NoGeometry), 1);

    // A collection's own members are not read as a feature; `features` wins over the type.
    for (const QByteArray& body :
         {QByteArray("{\"type\":\"FeatureCollection\",\"geometry\":{\"coordinates\":[1,2]}}"),
          QByteArray("{\"geometry\":{\"coordinates\":[1,2]}}"),
          QByteArray("{\"type\":\"Feature\",\"features\":[]}")}) {
        const auto r = parseUsgsFeatures(body);
        ASSERT_TRUE(r.ok()) << body.toStdString();
        EXPECT_TRUE(r.records.empty()) << body.toStdString();
        EXPECT_EQ(r.skipped, 0) << body.toStdString();
    }
    // Missing its closing brace.
    EXPECT_FALSE(parseUsgsFeatures("{\"type\":\"Feature\",\"geometry\":{\"coordinates\":[1,2]}").ok())
        << "a broken single feature fails like a broken collection";

    // The EMSC id comes from source_id with an "emsc:" tag. The top-level "id" member is not used.
    const auto emsc = parseEmscFeatures("{\"type\":\"Feature\",\"id\":\"20230206_0000008\",\"properties\":{"
                                        "\"time\":\"2023-02-06T01:17:35.0Z\","
                                        "\"mag\":7.8,\"lat\":37.17,\"lon\":37.08,\"source_id\":\"1218444\"}}",
                                        PAGE_BASE);
    ASSERT_TRUE(emsc.ok()) << emsc.error.toStdString();
    ASSERT_EQ(emsc.records.size(), 1u);
    EXPECT_EQ(emsc.records[0].id(), QStringLiteral("emsc:1218444"));
}

// USGS times are kept within the years an ISO date can name, so every one can be written as a
// query's start or end time again.
TEST(UsgsParse, TimesOutsideTheWritableYearsAreLeftMissing)
{
    // Each boundary pair lies one millisecond inside and one outside an end of the writable range.
    // 1e15 lies beyond it. In every case the record itself is kept; only its time is dropped.
    for (const auto& [time, kept] : {std::pair{"253402300799999", true}, std::pair{"253402300800000", false},
                                     std::pair{"-62135596800000", true}, std::pair{"-62135596800001", false},
                                     std::pair{"1e15", false}}) {
        const auto result =
            parseUsgsFeatures(collection(usgsFeature("\"time\":" + QByteArray(time), "[1,2]")));
        ASSERT_EQ(result.records.size(), 1u);
        EXPECT_EQ(result.records[0].timeMs.has_value(), kept) << time;
    }
}

TEST(UsgsParse, MembersOfTheWrongTypeAreLeftMissing)
{
    // First feature: text magnitude, numeric place, text time, null url and text depth, all left
    // missing. Second: an overflowing magnitude and depth, an out-of-range time, and an escaped
    // place that must decode. Third: properties as an array and a geometry without a type, still
    // kept for its position.
    const auto result = parseUsgsFeatures(collection(
        usgsFeature("\"mag\":\"4.5\",\"place\":17,\"time\":\"yesterday\",\"url\":null", "[10,20,\"deep\"]") +
        "," +
        usgsFeature("\"mag\":1e999,\"time\":-1e300,\"place\":\"Caf\\u00e9 \\\"quoted\\\"\"",
                    "[10,20,-1e999]") +
        "," + "{\"type\":\"Feature\",\"properties\":[1,2],\"geometry\":{\"coordinates\":[1,2,3]}}"));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.records.size(), 3u);
    for (const auto& r : result.records) {
        EXPECT_FALSE(r.mag.has_value());
        EXPECT_FALSE(r.timeMs.has_value());
    }
    EXPECT_TRUE(result.records[0].place().isEmpty());
    EXPECT_FALSE(result.records[0].depthKm.has_value());
    EXPECT_EQ(result.records[1].place(), QStringLiteral("Café \"quoted\""));
    EXPECT_FALSE(result.records[1].depthKm.has_value());
}

TEST(EmscShape, ReshapesARecord)
{
    // A feature with every member set. The magnitude, position and depth pass through unchanged.
    // Both times are read as ISO texts, the id and page address come from sourceId, and the source
    // is marked as EMSC.
    EmscFeature f;
    f.time = QStringLiteral("2024-03-10T05:12:03.4Z");
    f.mag = 2.1;
    f.lat = 42.85;
    f.lon = 13.1;
    f.depth = 9.0;
    f.flynnRegion = QStringLiteral("CENTRAL ITALY");
    f.sourceId = QStringLiteral("1612350");
    f.lastupdate = QStringLiteral("2024-03-10T05:20:01.0Z");
    const auto r = quakes::emscFeatureToUsgsShape(f, PAGE_BASE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), QStringLiteral("emsc:1612350"));
    EXPECT_EQ(r->mag, 2.1);
    EXPECT_EQ(r->place(), QStringLiteral("CENTRAL ITALY"));
    EXPECT_EQ(r->timeMs, 1710047523400);
    EXPECT_EQ(r->updatedMs, 1710048001000);
    EXPECT_EQ(r->url(),
              QStringLiteral("https://www.emsc-csem.org/Earthquake_information/earthquake.php?id=1612350"));
    EXPECT_EQ(r->source(), quakes::RecordSource::Emsc);
    EXPECT_EQ(r->lon, 13.1);
    EXPECT_EQ(r->lat, 42.85);
    EXPECT_EQ(r->depthKm, 9.0);
}

TEST(EmscShape, DiscardAndDefaultRules)
{
    // Depth, region, source id and last update are left unset, so the end of the test can check
    // their defaults.
    EmscFeature good;
    good.time = QStringLiteral("2024-03-10T06:00:00Z");
    good.mag = 3.0;
    good.lat = 38.12;
    good.lon = 22.41;

    struct Case
    {
        const char* name;
        void (*change)(EmscFeature&);
        std::optional<SkipReason> reason; // nothing: kept
    };
    // Each case changes one member of good. emscSkipReason must agree with whether a record is
    // produced. When both time and magnitude fail, the reason given is BadTime. The offset form
    // and the space-separated form name the same UTC instant as good.
    const Case cases[] = {
        {"complete", [](EmscFeature&) {}, std::nullopt},
        {"no magnitude", [](EmscFeature& f) { f.mag.reset(); }, SkipReason::NoMagnitude},
        {"NaN magnitude", [](EmscFeature& f) { f.mag = std::nan(""); }, SkipReason::NoMagnitude},
        {"infinite latitude", [](EmscFeature& f) { f.lat = INFINITY; }, SkipReason::BadPosition},
        {"no longitude", [](EmscFeature& f) { f.lon.reset(); }, SkipReason::BadPosition},
        {"latitude out of range", [](EmscFeature& f) { f.lat = -90.5; }, SkipReason::BadPosition},
        {"no time", [](EmscFeature& f) { f.time.reset(); }, SkipReason::BadTime},
        {"unreadable time", [](EmscFeature& f) { f.time = QStringLiteral("2024-13-10T06:00:00Z"); },
         SkipReason::BadTime},
        {"no time, no magnitude", [](EmscFeature& f) { f.time.reset(), f.mag.reset(); }, SkipReason::BadTime},
        {"time with offset", [](EmscFeature& f) { f.time = QStringLiteral("2024-03-10T08:00:00+02:00"); },
         std::nullopt},
        {"blank separator", [](EmscFeature& f) { f.time = QStringLiteral("2024-03-10 06:00:00"); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        EmscFeature f = good;
        c.change(f);
        const auto r = quakes::emscFeatureToUsgsShape(f, PAGE_BASE);
        EXPECT_EQ(r.has_value(), !c.reason) << c.name;
        EXPECT_EQ(quakes::emscSkipReason(f), c.reason) << c.name;
        if (r) {
            EXPECT_EQ(r->timeMs, 1710050400000) << c.name;
        }
    }
    // Missing optional members.
    const auto r = quakes::emscFeatureToUsgsShape(good, PAGE_BASE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->depthKm, 0.0);
    EXPECT_EQ(r->place(), QString());
    EXPECT_EQ(r->id(), QStringLiteral("emsc:"));
    EXPECT_TRUE(r->url().isEmpty());
    EXPECT_FALSE(r->updatedMs.has_value());
}

TEST(EmscParse, ReadsTheFixtureAndDropsUnusableFeatures)
{
    // Two of the fixture's five features are dropped, each under its own reason.
    const auto result = parseEmscFeatures(fixture(QStringLiteral("emsc_query.json")), PAGE_BASE);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.skipped, 2); // mag null; unreadable time
    EXPECT_EQ(result.skippedBecause(SkipReason::NoMagnitude), 1);
    EXPECT_EQ(result.skippedBecause(SkipReason::BadTime), 1);
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[0].id(), QStringLiteral("emsc:1612345"));
    EXPECT_EQ(result.records[0].timeMs, 1710043060100);
    EXPECT_EQ(result.records[2].place(), QStringLiteral("GREECE"));
    // An unreadable last-update text leaves updatedMs missing but does not drop the feature.
    EXPECT_EQ(result.records[2].depthKm, 0.0);             // no depth member
    EXPECT_FALSE(result.records[2].updatedMs.has_value()); // "lastupdate": "soon"
}

TEST(EmscParse, StringsWhereNumbersBelongDiscardTheFeature)
{
    // A text magnitude drops the feature as NoMagnitude. A text depth only falls back to 0.0, and
    // a numeric source_id still makes the id. Null properties and absent properties both count as
    // NoProperties.
    const auto result = parseEmscFeatures(
        collection("{\"properties\":{\"time\":\"2024-03-10T06:00:00Z\",\"mag\":\"3.0\",\"lat\":1,\"lon\":2}},"
                   "{\"properties\":{\"time\":\"2024-03-10T06:00:00Z\",\"mag\":3,\"lat\":1,\"lon\":2,"
                   "\"depth\":\"10\",\"source_id\":987}},{\"properties\":null},{}"),
        PAGE_BASE);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(result.skippedBecause(SkipReason::NoMagnitude), 1);
    EXPECT_EQ(result.skippedBecause(SkipReason::NoProperties), 2);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].depthKm, 0.0);
    EXPECT_EQ(result.records[0].id(), QStringLiteral("emsc:987"));
}

// The ISO reader: what it reads, what it refuses, and that every time it gives is written back by
// isoDateTimeUTC as a text it reads to the same instant.
TEST(IsoDateTime, ReadsWhatCanBeWrittenBack)
{
    // Epoch milliseconds of the first instant of 2017, used to name the leap second's last
    // millisecond.
    constexpr qint64 NEW_YEAR_2017 = 1483228800000;
    const struct
    {
        const char* text;
        std::optional<qint64> ms;
    } cases[] = {
        {"2024-03-10T05:12:03Z", 1710047523000},
        {"2024-03-10T05:12:03.4Z", 1710047523400},
        {"2024-03-10 05:12:03.4", 1710047523400},
        {"2024-03-10T05:12:03.12345Z", 1710047523123},
        {"2024-03-10T05:12:03.1235Z", 1710047523124},
        {"2024-03-10T05:12:03.9996Z", 1710047523999}, // rounded, but not into the next second
        {"2024-03-10T05:12Z", 1710047520000},
        {"2024-03-10T07:12:03+02:00", 1710047523000},
        {"2024-03-10T03:12:03-0200", 1710047523000},
        // A leap second is 23:59:60 UTC at the end of a day, read as that day's last millisecond.
        {"2016-12-31T23:59:60Z", NEW_YEAR_2017 - 1},
        {"2016-12-31T23:59:60.5Z", NEW_YEAR_2017 - 1},
        {"2017-01-01T00:59:60+01:00", NEW_YEAR_2017 - 1},
        {"2016-12-31T18:59:60-05:00", NEW_YEAR_2017 - 1},
        {"2016-12-31T12:00:60Z", std::nullopt}, // not the end of a day
        {"2016-12-31T23:58:60Z", std::nullopt},
        {"2016-12-31T23:59:60+01:00", std::nullopt}, // 22:59:60 UTC
        {"2016-12-31T23:59:61Z", std::nullopt},
        // The first and last instants of four-digit years, and what an offset moves out of them.
        {"9999-12-31T23:59:60Z", quakes::ISO_LAST_MS},
        {"9999-12-31T23:59:59.9999Z", quakes::ISO_LAST_MS},
        {"9999-12-31T23:30:00-01:00", std::nullopt},
        {"0001-01-01T00:00:00Z", quakes::ISO_FIRST_MS},
        {"0001-01-01T00:30:00+01:00", std::nullopt},
        {"0000-12-31T23:00:00Z", std::nullopt},
        {"2024-03-10T24:00:00Z", std::nullopt},
        {"2024-03-10T05:60:00Z", std::nullopt},
        {"2024-02-30T05:00:00Z", std::nullopt},
        {"2024-03-10T05:12:03.Z", std::nullopt},
        {"2024-03-10T05:12:03.\u0663Z", std::nullopt}, // a digit, but not an ASCII one
        {"2024-03-10T05:12:03Zjunk", std::nullopt},
        {"2024-03-10T05:12:03+24:00", std::nullopt},
        {"2024-03-10", std::nullopt},
    };
    // Every accepted text must round-trip. Writing the instant and reading it back gives the same
    // millisecond.
    for (const auto& c : cases) {
        const auto ms = quakes::parseIsoDateTimeMs(QString::fromUtf8(c.text));
        EXPECT_EQ(ms, c.ms) << c.text;
        if (!ms) continue;
        const QString written = quakes::isoDateTimeUTC(*ms);
        EXPECT_EQ(quakes::parseIsoDateTimeMs(written), ms)
            << c.text << " written as " << written.toStdString();
    }
    // Both ends of the range and the leap-second case are written with three fraction digits and a
    // Z.
    EXPECT_EQ(quakes::isoDateTimeUTC(quakes::ISO_FIRST_MS), "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(quakes::isoDateTimeUTC(quakes::ISO_LAST_MS), "9999-12-31T23:59:59.999Z");
    EXPECT_EQ(quakes::isoDateTimeUTC(NEW_YEAR_2017 - 1), "2016-12-31T23:59:59.999Z");
}

// Random mutations of real responses: every outcome is allowed except a crash, and a successful
// parse only ever yields records with usable positions.
TEST(ParseFuzz, MutatedResponsesNeverBreakTheParsers)
{
    const QByteArray seeds[] = {fixture(QStringLiteral("usgs_summary.geojson")),
                                fixture(QStringLiteral("emsc_query.json"))};
    // JSON punctuation, digits, the letters of the literal words, a backslash, a NUL and some
    // non-ASCII bytes. sizeof minus one leaves out the string's terminator, but the embedded NUL
    // stays a possible choice.
    const char alphabet[] = "{}[]\",:0123456789.eE-+ nulltruefalse\\\x00\xff\xc3";
    // A fixed seed makes every run apply the same mutations.
    std::mt19937 rng(20240310);
    for (int round = 0; round < 3000; ++round) {
        QByteArray body = seeds[round % 2];
        const int edits = 1 + int(rng() % 8);
        // Stops once the body is empty, because the position is taken modulo the body size.
        for (int e = 0; e < edits && !body.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint32(body.size()));
            // Replaces one byte, removes up to 40 bytes, inserts a copy of up to 40 bytes from
            // elsewhere in the body, or cuts the body at the position.
            switch (rng() % 4) {
            case 0:
                body[at] = alphabet[rng() % (sizeof alphabet - 1)];
                break;
            case 1:
                body.remove(at, 1 + qsizetype(rng() % 40));
                break;
            case 2:
                body.insert(at, body.mid(qsizetype(rng() % quint32(body.size())), 1 + qsizetype(rng() % 40)));
                break;
            case 3:
                body.truncate(at);
                break;
            }
        }
        // Both parsers read every body, whichever fixture it came from. A failed parse must return
        // no records. A successful one must give finite positions within range and, where a
        // magnitude is present, a finite magnitude.
        for (const auto& result : {parseUsgsFeatures(body), parseEmscFeatures(body, PAGE_BASE)}) {
            if (!result.ok()) {
                EXPECT_TRUE(result.records.empty());
                continue;
            }
            for (const auto& r : result.records) {
                ASSERT_TRUE(std::isfinite(r.lon) && std::abs(r.lon) <= 180.0);
                ASSERT_TRUE(std::isfinite(r.lat) && std::abs(r.lat) <= 90.0);
                if (r.mag) {
                    ASSERT_TRUE(std::isfinite(*r.mag));
                }
            }
        }
    }
}

} // namespace

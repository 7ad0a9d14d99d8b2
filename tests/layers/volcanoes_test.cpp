/*
 * Tests the volcano data and markers. `gvpNumberFromSources` takes a number from source links,
 * `parseVolcanoEvents` reads the live events answer, and `parseVolcanoCatalogue` reads the compact
 * catalogue of types (`t`), volcano rows (`v`) and eruptions (`e`). On the layer,
 * `setActiveVolcanoes` builds a cone and glow per event. `buildDormantVolcanoes` fills one
 * instanced mesh with catalogue volcanoes whose number matches no active event, so it must run
 * after the active set changes. `updateVolcanoScale` moves and scales both kinds.
 */
#include "layers/Volcanoes.h"

#include "geo/FlatMorph.h"

#include "Fixtures.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace layers;

namespace {

// Builds an event with only a title, position and number set, enough for the marker tests.
VolcanoEvent eventAt(double lat, double lon, std::optional<qint64> number)
{
    VolcanoEvent event;
    event.title = QStringLiteral("Test Volcano");
    event.lat = lat;
    event.lon = lon;
    event.gvpNumber = number;
    return event;
}

bool hasDormant(const VolcanoLayer& layer, qint64 number)
{
    return std::any_of(layer.dormantRecords.begin(), layer.dormantRecords.end(),
                       [&](const VolcanoRecord& v) { return v.gvpNumber == number; });
}

} // namespace

TEST(VolcanoNumber, IsTheFirstVnQueryParameterOfTheSources)
{
    struct Case
    {
        std::vector<QString> urls;
        std::optional<qint64> number;
    };
    // The number comes from the first link with a `vn` query parameter holding digits. A link
    // without one is passed over, and the first match wins. A longer parameter name, `vn=` in the
    // path or non-digits give none, as does an empty list.
    const Case cases[] = {
        {{"https://volcano.si.edu/volcano.cfm?vn=357070"}, 357070},
        {{"https://volcano.si.edu/volcano.cfm?tab=1&vn=357070"}, 357070},
        {{"https://volcano.si.edu/volcano.cfm?vn=357070&tab=2"}, 357070},
        {{"https://example.org/report", "https://volcano.si.edu/?vn=211060"}, 211060},
        {{"https://volcano.si.edu/?vn=1", "https://volcano.si.edu/?vn=2"}, 1},
        {{"https://volcano.si.edu/volcano.cfm?xvn=357070"}, std::nullopt},
        {{"https://volcano.si.edu/vn=357070"}, std::nullopt},
        {{"https://volcano.si.edu/?vn=abc"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gvpNumberFromSources(c.urls), c.number) << (c.urls.empty() ? "" : c.urls[0].toStdString());
}

TEST(VolcanoEvents, ReadsTheServiceAnswerByTheLastGeometryEntry)
{
    // Each event keeps the date and coordinates of its last geometry entry.
    const VolcanoEventsResult fromFixture = parseVolcanoEvents(readFixture("services/eonet_volcanoes.json"));
    ASSERT_TRUE(fromFixture.ok()) << fromFixture.error().toStdString();
    ASSERT_EQ(fromFixture->events.size(), 2u);
    EXPECT_EQ(fromFixture->events[0].title, "Etna Volcano, Italy");
    EXPECT_EQ(fromFixture->events[0].gvpNumber, 211060);
    EXPECT_DOUBLE_EQ(fromFixture->events[0].lat, 37.748);
    EXPECT_DOUBLE_EQ(fromFixture->events[0].lon, 14.999);
    EXPECT_EQ(fromFixture->events[0].link, "https://volcano.si.edu/volcano.cfm?vn=211060");
    ASSERT_TRUE(fromFixture->events[0].dateMs);
    EXPECT_EQ(*fromFixture->events[0].dateMs,
              QDateTime::fromString("2024-03-05T00:00:00Z", Qt::ISODate).toMSecsSinceEpoch());

    // Only the first entry is usable, and coordinates are read as [lon, lat]. The others lack
    // geometry, have an empty one, lack a latitude, have a latitude of 95, or are not an object,
    // so five are skipped.
    const VolcanoEventsResult read = parseVolcanoEvents(R"json({"events":[
        {"title":"Moving","sources":[{"url":"javascript:alert(1)"}],
         "geometry":[{"date":"2024-01-01T00:00:00Z","coordinates":[1,2]},{"date":"2024-02-01T00:00:00Z","coordinates":[3,4]}]},
        {"title":"No geometry","sources":[]},
        {"title":"Empty geometry","geometry":[]},
        {"title":"No latitude","geometry":[{"coordinates":[5]}]},
        {"title":"Off the Earth","geometry":[{"coordinates":[5,95]}]},
        "not an event"
    ]})json");
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->events.size(), 1u);
    EXPECT_DOUBLE_EQ(read->events[0].lon, 3);
    EXPECT_DOUBLE_EQ(read->events[0].lat, 4);
    // A link that is not a web address is left empty.
    EXPECT_TRUE(read->events[0].link.isEmpty()) << "only web addresses become links";
    EXPECT_EQ(read->skipped, 5u);

    // A missing events key means an empty list. Text that is not JSON, is truncated, or holds
    // `events` as a non-array fails.
    EXPECT_TRUE(parseVolcanoEvents("{}").ok()) << "no events: none";
    for (const char* garbage : {"", "<html>busy</html>", R"({"events":[{"title":"cut)", R"({"events":{}})"})
        EXPECT_FALSE(parseVolcanoEvents(garbage).ok()) << garbage;
}

TEST(VolcanoCatalogueBlock, ParsesTheShippedCatalogueAndRejectsABrokenOne)
{
    const base::Result<VolcanoCatalogue>& embedded = embeddedVolcanoCatalogue();
    ASSERT_TRUE(embedded.ok()) << embedded.error().toStdString();
    const VolcanoCatalogue& catalogue = volcanoCatalogue();
    EXPECT_EQ(catalogue.volcanoes.size(), 271u);
    EXPECT_EQ(catalogue.skippedRows, 0u);
    const auto etna = std::find_if(catalogue.volcanoes.begin(), catalogue.volcanoes.end(),
                                   [](const CatalogueVolcano& v) { return v.number == 211060; });
    ASSERT_NE(etna, catalogue.volcanoes.end());
    EXPECT_EQ(etna->name, "Etna");
    EXPECT_EQ(etna->type, QString("Stratovolcano(es)"));
    EXPECT_TRUE(std::any_of(catalogue.volcanoes.begin(), catalogue.volcanoes.end(),
                            [](const CatalogueVolcano& v) { return v.lastEruption && *v.lastEruption < 0; }))
        << "BCE eruptions are kept as negative years";

    // A row holds the number, name, a text field, a type index into `t`, the last eruption year or
    // null, and two coordinates. Row 3's number is text and row 4 is short, so both are skipped.
    const base::Result<VolcanoCatalogue> rows = parseVolcanoCatalogue(
        R"({"t":["Shield"],"v":[[1,"A","X",0,1900,10,20],[2,"B","Y",7,null,10,20],["3","C","Z",0,1,10,20],[4,"D"]]})");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->volcanoes.size(), 2u);
    EXPECT_EQ(rows->volcanoes[0].type, QString("Shield"));
    EXPECT_FALSE(rows->volcanoes[1].type) << "a type index out of range is no type";
    EXPECT_FALSE(rows->volcanoes[1].lastEruption);
    EXPECT_EQ(rows->skippedRows, 2u);
    // An empty text, an array root, a truncated object or a missing `v` all fail.
    for (const char* broken : {"", "[]", R"({"t":[],"v":[[1,"A")", R"({"t":[]})"})
        EXPECT_FALSE(parseVolcanoCatalogue(broken).ok()) << broken;
}

TEST(VolcanoCatalogueBlock, EruptionsNameTheirVolcanoByItsRowInTheFile)
{
    const VolcanoCatalogue& shipped = volcanoCatalogue();
    EXPECT_EQ(shipped.eruptions.size(), 892u);
    EXPECT_EQ(shipped.skippedEruptions, 0u);
    EXPECT_TRUE(std::any_of(shipped.eruptions.begin(), shipped.eruptions.end(),
                            [](const CatalogueEruption& e) { return e.year < 0; }));

    // Row 1 of `v` is unusable, so the volcano of file row 2 is the second usable one; the
    // eruption key may come before the rows.
    const base::Result<VolcanoCatalogue> read = parseVolcanoCatalogue(
        R"({"e":[[-1610,2,7,null],[1902,0,4,29000],[1900,1,null,null],[1901,9,null,null],)"
        R"(["1903",0,null,null],[1904,0,12,0]],)"
        R"("t":[],"v":[[1,"A","X",0,1902,10,20],[2,"B"],[3,"C","Z",0,-1610,30,40]]})");
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    ASSERT_EQ(read->volcanoes.size(), 2u);
    ASSERT_EQ(read->eruptions.size(), 3u);
    // Kept eruptions stay in file order: −1610 names file row 2, C, with VEI 7; 1902 names A with
    // 29000 deaths; 1904 names A with a VEI of 12, which counts as none, and 0 deaths. Row 1, row
    // 9 and the text year "1903" are the three skipped.
    EXPECT_EQ(read->eruptions[0].year, -1610);
    EXPECT_EQ(read->volcanoes[read->eruptions[0].volcano].name, "C");
    EXPECT_EQ(read->eruptions[0].vei, 7);
    EXPECT_FALSE(read->eruptions[0].deaths);
    EXPECT_EQ(read->volcanoes[read->eruptions[1].volcano].name, "A");
    EXPECT_EQ(read->eruptions[1].deaths, 29000);
    EXPECT_FALSE(read->eruptions[2].vei) << "a VEI beyond 8 is none";
    EXPECT_FALSE(read->eruptions[2].deaths) << "no deaths recorded";
    EXPECT_EQ(read->skippedEruptions, 3u) << "an unusable volcano, a row past the end, a year as text";
}

TEST(VolcanoMarkers, AnEruptingVolcanoLeavesTheDormantLayer)
{
    const VolcanoCatalogue& catalogue = volcanoCatalogue();
    VolcanoLayer layer = makeVolcanoLayer();

    buildDormantVolcanoes(layer, catalogue);
    // With no active events, every catalogue volcano is dormant, and the instanced mesh is sized
    // to hold them all.
    EXPECT_EQ(layer.dormantRecords.size(), catalogue.volcanoes.size()) << "no live events: all dormant";
    EXPECT_EQ(layer.dormantMesh->geometry->instanceCapacity(), int(catalogue.volcanoes.size()));

    const std::vector<VolcanoEvent> events{eventAt(37.748, 14.999, 211060), eventAt(-10, 120, std::nullopt)};
    // Active events are set first, so the dormant rebuild drops the one whose number matches; the
    // event without a number removes nothing.
    setActiveVolcanoes(layer, events);
    buildDormantVolcanoes(layer, catalogue);
    EXPECT_EQ(layer.volcanoRecords.size(), 2u);
    EXPECT_EQ(layer.dormantRecords.size(), catalogue.volcanoes.size() - 1);
    EXPECT_FALSE(hasDormant(layer, 211060));
    EXPECT_TRUE(hasDormant(layer, 211040)) << "Stromboli is not erupting here";
    // Two cones and glows, one dormant mesh.
    EXPECT_EQ(layer.group->children.size(), 5u);

    setActiveVolcanoes(layer, std::vector<VolcanoEvent>{events[1]});
    EXPECT_EQ(layer.volcanoRecords.size(), 1u);
    // One active cone and its glow, plus the dormant mesh.
    EXPECT_EQ(layer.group->children.size(), 3u) << "a reload replaces the active markers";
}

TEST(VolcanoMarkers, GrowWithTheMarkerSizeAndStillRestOnTheSurface)
{
    VolcanoLayer layer = makeVolcanoLayer();
    // One active volcano and one catalogue volcano, to watch both kinds scale.
    setActiveVolcanoes(layer, std::vector<VolcanoEvent>{eventAt(0, 0, 1)});
    buildDormantVolcanoes(layer, *parseVolcanoCatalogue(R"({"t":[],"v":[[2,"B","",0,null,0,90]]})"));

    for (double s : {1.0, 10.0}) {
        ASSERT_TRUE(updateVolcanoScale(layer, s, 0));
        const VolcanoRecord& active = layer.volcanoRecords[0];
        // The active cone's centre sits 0.110 × s above the surface, and its half height of 0.070
        // × s leaves its base 0.040 × s above the ground.
        EXPECT_NEAR(active.pos.length(), geo::EARTH_RADIUS + 0.110 * s, 1e-4);
        EXPECT_EQ(active.cone->scale, QVector3D(float(s), float(s), float(s)));
        // The cone's base (half its height below its centre) stays above the ground.
        EXPECT_GT(active.pos.length() - 0.070 * s, geo::EARTH_RADIUS);
        // The dormant cone sits at 0.055 × s with a half height of 0.040 × s, so its base stays
        // 0.015 × s above the ground.
        EXPECT_NEAR(layer.dormantRecords[0].pos.length(), geo::EARTH_RADIUS + 0.055 * s, 1e-4);
        EXPECT_GT(layer.dormantRecords[0].pos.length() - 0.040 * s, geo::EARTH_RADIUS);
        EXPECT_EQ(layer.activePositions[0], active.pos) << "picking reads the moved cone";
    }
    // With the same size and morph as the last pass, nothing is redone and the call returns false.
    EXPECT_FALSE(updateVolcanoScale(layer, 10, 0)) << "nothing changed since the last pass";
    EXPECT_FLOAT_EQ(layer.dormantMesh->geometry->attribute("instScale")->data[0], 10.0f);
    ASSERT_TRUE(updateVolcanoScale(layer, 10, 0, true));
    // The trailing true is the headset case: 10 × 1.75 = 17.5.
    EXPECT_FLOAT_EQ(layer.dormantMesh->geometry->attribute("instScale")->data[0], 17.5f)
        << "in a headset the catalogue cones are 1.75 times larger";

    // On the flat map the cones stand on the map face.
    ASSERT_TRUE(updateVolcanoScale(layer, 1, 1));
    const QVector3D flat = geo::flatPoint(geo::DepthScale{}, 0, 0, 0, 1);
    EXPECT_NEAR(layer.volcanoRecords[0].pos.z(), flat.z() + 0.110, 1e-4);

    layer.group->visible = false;
    EXPECT_FALSE(updateVolcanoScale(layer, 3, 0)) << "the pass sits out while the layer is hidden";
}

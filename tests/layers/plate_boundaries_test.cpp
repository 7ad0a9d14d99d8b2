/*
 * Tests the plate-boundary layer. The embedded GeoJSON is parsed into features that point into one
 * flat line store, whole-document errors fail the parse, and bad individual lines are skipped and
 * counted. The whole model becomes a single morphing line object, and pushGeoLine collapses a
 * segment that crosses the antimeridian on the flat map only.
 */
#include "layers/PlateBoundaries.h"

#include "Fixtures.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace layers;

namespace {

QByteArray fixture(const QString& name)
{
    return readFixture("layers/" + name);
}

} // namespace

TEST(PlateBoundaryData, EmbeddedModelHasEveryLine)
{
    const PlateBoundaryCollection plates = readPlateBoundaries();
    ASSERT_TRUE(plates.ok()) << plates.error().toStdString();
    // There are more lines than features because a MultiLineString feature adds one line per part.
    EXPECT_EQ(plates->features.size(), 571u);
    EXPECT_EQ(plates->lines.lineCount(), 575u);
    EXPECT_EQ(plates->lines.pointCount(), 6442u);
    EXPECT_EQ(plates->skippedLines, 0u);
    EXPECT_EQ(plates->features.front().name, "Galapagos Ridge");
    EXPECT_EQ(plates->features.front().type, "spreading center");
    const auto kermadec = std::find_if(plates->features.begin(), plates->features.end(),
                                       [](const auto& f) { return f.name == "Kermadec Trench"; });
    ASSERT_NE(kermadec, plates->features.end());
    ASSERT_EQ(kermadec->lineCount, 2u) << "both parts of the MultiLineString";
    // Line storage is flat lon/lat pairs, so a line of 2 points has 4 values.
    EXPECT_EQ(plates->lines.line(kermadec->firstLine + 1).size(), 4u) << "the second part has 2 points";
}

TEST(PlateBoundaryData, BrokenOrWrongBlocksFailOrSkip)
{
    struct Case
    {
        const char* what;
        QByteArray json;
        bool ok;
        std::size_t lines, skipped;
    };
    // Errors at the top level fail the whole parse, while a lone Feature is accepted. In the last
    // case the two lines kept are the first part of the MultiLineString and the LineString inside
    // the GeometryCollection; the four broken LineStrings account for four of the five skips.
    const Case cases[] = {
        {"truncated block", fixture("plate-boundaries-truncated.geojson"), false, 0, 0},
        {"not JSON", "plate boundaries", false, 0, 0},
        {"array at the top", "[]", false, 0, 0},
        {"features not an array", R"({"type":"FeatureCollection","features":{}})", false, 0, 0},
        {"not a collection", R"({"type":"Topology"})", false, 0, 0},
        {"single feature",
         R"({"type":"Feature","properties":{"type":"inferred"},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}})",
         true, 1, 0},
        {"malformed positions skip their line",
         R"({"type":"FeatureCollection","features":[
            {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],["1",1]]}},
            {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],[1]]}},
            {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],[1,1e999]]}},
            {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0]]}},
            {"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1,1]],5]}},
            {"type":"Feature","geometry":{"type":"Point","coordinates":[0,0]}},
            {"type":"Feature","geometry":null},
            {"type":"Feature","geometry":{"type":"GeometryCollection","geometries":[
              {"type":"LineString","coordinates":[[2,2],[3,3],[4,4]]}]}},
            7]})",
         true, 2, 5},
    };
    for (const Case& c : cases) {
        const PlateBoundaryCollection plates = parsePlateBoundaries(c.json);
        EXPECT_EQ(plates.ok(), c.ok) << c.what << ": " << plates.error().toStdString();
        // A failed collection converts to false, so its counts are taken as zero.
        EXPECT_EQ(plates ? plates->lines.lineCount() : 0u, c.lines) << c.what;
        EXPECT_EQ(plates ? plates->skippedLines : 0u, c.skipped) << c.what;
    }
}

TEST(PlateBoundaries, OneObjectForTheWholeModel)
{
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    LogCapture log;
    LogCapture::clear();
    const PlateBoundaries plates = loadPlateBoundaries(readPlateBoundaries(), materials, registry, 0, true);
    EXPECT_EQ(plates.lineCount, 575u);
    ASSERT_EQ(plates.group->children.size(), 1u);
    EXPECT_EQ(plates.group->renderOrder, 4);
    // Open lines have one segment fewer than points: 6442 − 575 = 5867 segments, two vertices
    // each.
    EXPECT_EQ(plates.group->children[0]->geometry->vertexCount(), 2 * (6442 - 575));
    ASSERT_EQ(registry.morphTargets.size(), 1u);
    EXPECT_EQ(materials.facingShadedMaterials.size(), 1u);
    EXPECT_TRUE(LogCapture::lines().isEmpty());

    // No segment streaks across the flat map.
    const auto& entry = *registry.morphTargets[0];
    // Each segment is 6 floats (two xyz vertices) in the flat array. An x span of at most half the
    // map width means no segment runs across the map.
    for (std::size_t i = 0; i + 5 < entry.flat.size(); i += 6)
        ASSERT_LE(std::abs(entry.flat[i + 3] - entry.flat[i]), geo::FLAT_W / 2) << "segment " << i / 6;
}

TEST(PlateBoundaries, BrokenBlockGivesAnEmptyLayerAndACountOfZero)
{
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    LogCapture log;
    LogCapture::clear();
    const PlateBoundaries plates = loadPlateBoundaries(
        parsePlateBoundaries(fixture("plate-boundaries-truncated.geojson")), materials, registry, 0, true);
    EXPECT_EQ(plates.lineCount, 0u);
    EXPECT_TRUE(plates.group->children.empty());
    EXPECT_TRUE(registry.morphTargets.empty());
    const QStringList lines = LogCapture::lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Plate boundaries unavailable: ")) << lines[0].toStdString();
}

TEST(GeoLines, SegmentAcrossTheAntimeridianCollapsesOnTheFlatSideOnly)
{
    LinePoints points;
    // Four lon/lat points give three segments; the middle one runs from 179° to −179°.
    const std::vector<double> line{170, 10, 179, 10, -179, 12, -170, 12};
    pushGeoLine(line, false, COASTLINE_HEIGHT, points);
    // A single point forms no segment, so the count stays at 6 vertices.
    pushGeoLine(std::vector<double>{0, 0}, false, COASTLINE_HEIGHT, points); // one point: nothing
    ASSERT_EQ(points.vertexCount(), 6u);
    geo::MorphRegistry registry;
    FacingShadedMaterials materials;
    auto node = makeMorphingLineFromPts(points, makeCoastlineMaterial(materials), registry, 0);
    const auto& entry = *registry.morphTargets.at(0);
    auto vertex = [](const std::vector<float>& v, int i) {
        return QVector3D(v[i * 3], v[i * 3 + 1], v[i * 3 + 2]);
    };
    // The middle segment (179° to −179°) is whole on the globe and a point on the map.
    EXPECT_GT((vertex(entry.sphere, 2) - vertex(entry.sphere, 3)).length(), 0.1f);
    // On the flat map both ends of the crossing segment sit at the same point, x = 179/18, so no
    // streak is drawn.
    EXPECT_EQ(vertex(entry.flat, 3), vertex(entry.flat, 2));
    EXPECT_NEAR(vertex(entry.flat, 2).x(), 179.0 / 18, 1e-5);
    // Its neighbours are untouched on both sides.
    EXPECT_NEAR(vertex(entry.flat, 1).x(), 179.0 / 18, 1e-5);
    EXPECT_NEAR(vertex(entry.flat, 4).x(), -179.0 / 18, 1e-5);
    // Flat vertices are lifted 0.003 Earth radii above the map face.
    EXPECT_NEAR(vertex(entry.flat, 0).z(), geo::EARTH_RADIUS * 0.003, 1e-6) << "lifted off the map face";
    // The node's geometry starts at the sphere positions.
    EXPECT_EQ(node->geometry->attribute("position")->data, entry.sphere);
}

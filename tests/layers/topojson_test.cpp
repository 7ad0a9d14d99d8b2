/*
 * Tests `decodeTopologyLand`, which reads a TopoJSON topology and returns only the `land` object's
 * polygon rings, as lon/lat pairs in one flat buffer split into lines. Arc positions are
 * delta-decoded and transformed when a transform is present. Consecutive arcs of a ring share
 * their joining point, so it appears once. A negative index selects arc ~i in reverse. Malformed
 * input yields an error whose text names the reason, and no rings.
 */
#include "layers/TopoJson.h"

#include "host/EmbeddedFiles.h"

#include <gtest/gtest.h>

using namespace layers;

// For each embedded land level, the expected ring and point counts are fixed, and every ring must
// be closed with at least three points (six numbers).
TEST(TopoJson, EmbeddedLandLevelsDecodeToTheirRings)
{
    struct Case
    {
        const char* path;
        std::size_t rings, points;
    };
    const Case cases[] = {
        {"/vendor/land-110m.json", 126, 5123},
        {"/vendor/land-50m.json", 1421, 60629},
        {"/vendor/land-10m.json", 4062, 408940},
    };
    for (const Case& c : cases) {
        const auto bytes = host::readEmbeddedFile(QString::fromUtf8(c.path));
        ASSERT_TRUE(bytes) << c.path;
        const TopologyRings decoded = decodeTopologyLand(*bytes);
        ASSERT_TRUE(decoded.ok()) << c.path << ": " << decoded.error().toStdString();
        EXPECT_EQ(decoded->rings.lineCount(), c.rings) << c.path;
        EXPECT_EQ(decoded->rings.pointCount(), c.points) << c.path;
        for (std::size_t i = 0; i < decoded->rings.lineCount(); ++i) {
            const auto ring = decoded->rings.line(i);
            ASSERT_GE(ring.size(), 6u);
            // The first point must equal the last; x and y are compared separately.
            EXPECT_EQ(ring[0], ring[ring.size() - 2]) << c.path << " ring " << i << " is not closed";
            EXPECT_EQ(ring[1], ring[ring.size() - 1]) << c.path << " ring " << i << " is not closed";
        }
        // The min and max run over longitudes and latitudes together, so every coordinate must lie
        // within ±180.
        const auto [minLon, maxLon] =
            std::minmax_element(decoded->rings.lonLat.begin(), decoded->rings.lonLat.end());
        EXPECT_GE(*minLon, -180.0);
        EXPECT_LE(*maxLon, 180.0);
    }
}

// Two arcs sharing the point (1, 1); the second ring walks the first arc backwards.
const char* const SMALL_TOPOLOGY = R"({"type":"Topology",
 "transform":{"scale":[1,2],"translate":[10,20]},
 "objects":{"sea":{"type":"Polygon","arcs":[[1]]},
            "land":{"type":"GeometryCollection","geometries":[
              {"type":"Polygon","arcs":[[0,1]]},
              {"type":"MultiPolygon","arcs":[[[-1]]]},
              {"type":"LineString","arcs":[0]},
              {"type":"Point","coordinates":[0,0]}]}},
 "arcs":[[[0,0],[1,0],[0,1]],[[1,1],[-1,0],[0,-1]]]})";

// Arc 0's deltas accumulate to (0,0), (1,0), (1,1), and the transform (x + 10, 2y + 20) turns
// these into (10,20), (11,20), (11,22). Arc 1 gives (11,22), (10,22), (10,20), and its first
// point, shared with arc 0, is dropped. The MultiPolygon's −1 is ~0, arc 0 walked backwards.
TEST(TopoJson, DeltaDecodingTransformSharedPointsAndReversedArcs)
{
    const TopologyRings decoded = decodeTopologyLand(SMALL_TOPOLOGY);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    ASSERT_EQ(decoded->rings.lineCount(), 2u) << "land, not the first object; lines and points ignored";
    const auto first = decoded->rings.line(0);
    EXPECT_EQ(std::vector<double>(first.begin(), first.end()),
              (std::vector<double>{10, 20, 11, 20, 11, 22, 10, 22, 10, 20}));
    // Arc 0 reversed.
    const auto second = decoded->rings.line(1);
    EXPECT_EQ(std::vector<double>(second.begin(), second.end()),
              (std::vector<double>{11, 22, 11, 20, 10, 20}));
}

// Without a transform, positions are taken as they stand rather than as deltas, and arc 1's first
// point, equal to arc 0's last, appears once.
TEST(TopoJson, ATopologyWithoutTransformHoldsAbsolutePositions)
{
    const TopologyRings decoded = decodeTopologyLand(R"({"type":"Topology",
 "objects":{"land":{"type":"Polygon","arcs":[[0,1]]}},
 "arcs":[[[10.5,20],[11,20],[11,22.25]],[[11,22.25],[10,22],[10.5,20]]]})");
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    ASSERT_EQ(decoded->rings.lineCount(), 1u);
    const auto ring = decoded->rings.line(0);
    EXPECT_EQ(std::vector<double>(ring.begin(), ring.end()),
              (std::vector<double>{10.5, 20, 11, 20, 11, 22.25, 10, 22, 10.5, 20}));
}

TEST(TopoJson, MalformedTopologiesAreRejectedWithAReason)
{
    const std::string arcs = R"("arcs":[[[0,0],[1,0],[0,1]]])";
    const std::string transform = R"("transform":{"scale":[1,1],"translate":[0,0]})";
    // Builds a valid topology around the given objects, so each case breaks one thing.
    auto topology = [&](const std::string& objects, const std::string& extra = {}) {
        return R"({"type":"Topology",)" + transform + "," + arcs + R"(,"objects":)" + objects + extra + "}";
    };
    struct Case
    {
        const char* what;
        std::string json;
        const char* reason; // part of the error text
    };
    // An empty reason is contained in any error text, so the truncated and empty cases only need
    // to fail.
    const Case cases[] = {
        {"arc index past the end", topology(R"({"land":{"type":"Polygon","arcs":[[0,1]]}})"), "out of range"},
        {"negative arc index past the end", topology(R"({"land":{"type":"Polygon","arcs":[[-2]]}})"),
         "out of range"},
        {"huge arc index", topology(R"({"land":{"type":"Polygon","arcs":[[9223372036854775807]]}})"),
         "out of range"},
        {"one arc listed over and over (a small file that would decode into gigabytes)",
         topology(R"({"land":{"type":"Polygon","arcs":[[0,-1,0,-1,0,-1,0,-1]]}})"), "more than 4 times over"},
        {"one arc in many rings",
         topology(R"({"land":{"type":"MultiPolygon","arcs":[[[0]],[[0]],[[0]],[[0]],[[0]]]}})"),
         "more than 4 times over"},
        {"transform without translate",
         R"({"type":"Topology","transform":{"scale":[1,1]},)" + arcs + R"(,"objects":{}})", "transform"},
        {"transform scale not numbers",
         R"({"type":"Topology","transform":{"scale":["a",1],"translate":[0,0]},)" + arcs +
             R"(,"objects":{}})",
         "transform scale"},
        {"not a topology", R"({"type":"FeatureCollection","features":[]})", "not a TopoJSON topology"},
        {"root is an array", "[1,2,3]", "not a JSON object"},
        {"arcs not an array", R"({"type":"Topology",)" + transform + R"(,"arcs":5,"objects":{}})", "arcs"},
        {"arc position with one number",
         R"({"type":"Topology",)" + transform + R"(,"arcs":[[[0]]],"objects":{}})", "fewer than 2"},
        {"arc position with a string",
         R"({"type":"Topology",)" + transform + R"(,"arcs":[[[0,"1"]]],"objects":{}})", "finite number"},
        {"arc index not an integer", topology(R"({"land":{"type":"Polygon","arcs":[[0.5]]}})"),
         "not an integer"},
        {"ring not an array", topology(R"({"land":{"type":"Polygon","arcs":[0]}})"), "ring"},
        {"geometry type not a string", topology(R"({"land":{"type":7,"arcs":[[0]]}})"), "type"},
        {"polygon without arcs", topology(R"({"land":{"type":"Polygon"}})"), "no arcs"},
        {"no objects", topology("{}"), "without objects"},
        {"truncated", topology(R"({"land":{"type":"Polygon","arcs":[[0]]}})").substr(0, 60), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray::fromStdString(c.json);
        const TopologyRings decoded = decodeTopologyLand(bytes);
        EXPECT_FALSE(decoded.ok()) << c.what;
        EXPECT_TRUE(decoded.error().contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << decoded.error().toStdString();
        // Either no value or no rings.
        EXPECT_EQ(decoded ? decoded->rings.lineCount() : 0u, 0u) << c.what;
    }
}

/*
 * Checks the flat map that the globe morphs into, and the morph itself. flatPoint places latitude
 * and longitude on a 20 by 10 face with depth along −z, and easeMorph shapes the morph's progress.
 * A MorphRegistry entry holds a sphere array and a flat array and writes their blend into a
 * geometry's "position" attribute. registerSphereSurfaceMorph unrolls a sphere mesh onto the map,
 * and collapseAntimeridianSegments removes line segments that would stretch across the whole map.
 */
#include "geo/FlatMorph.h"
#include "gfx/Geometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace geo;

TEST(FlatPoint, EdgesWrappingAndClamping)
{
    const DepthScale exaggerated;
    struct Case
    {
        double lat, lon, depth;
        float x, y, z;
    };
    // x and y are both degrees divided by 18, so 190° wraps to −170° and gives x = −170/18. Depth
    // uses the exaggerated scale: 350 km gives z = −350 × 2.75 / 700 = −1.375, and NaN depth stays
    // on the face.
    const Case cases[] = {
        {0, 180, 0, 10, 0, 0},           // +180 is the right edge
        {0, -180, 0, -10, 0, 0},         // −180 the left edge
        {0, 190, 0, -170.0f / 18, 0, 0}, // wrapped, not folded onto an edge
        {0, -190, 0, 170.0f / 18, 0, 0},
        {0, 540, 0, -10, 0, 0}, // outside the range: the formula puts it on the left edge
        {95, 0, 0, 0, 5, 0},    // latitudes clamp to the top and bottom edges
        {-120, 0, 0, 0, -5, 0},
        {45, 90, -3, 5, 2.5f, 0}, // above sea level lies on the face
        {0, 0, 350, 0, 0, -1.375f},
        {0, 0, 900, 0, 0, -2.75f}, // beyond 700 km on the back face
        {0, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QVector3D p = flatPoint(exaggerated, c.lat, c.lon, c.depth);
        EXPECT_NEAR(p.x(), c.x, 1e-5) << c.lat << "," << c.lon << "," << c.depth;
        EXPECT_NEAR(p.y(), c.y, 1e-5) << c.lat << "," << c.lon << "," << c.depth;
        EXPECT_NEAR(p.z(), c.z, 1e-5) << c.lat << "," << c.lon << "," << c.depth;
    }
    DepthScale real;
    setDepthScaleMode(real, DepthScaleMode::Real, {});
    // In real mode 700 km lies at −flatDepth, that is −0.549364.
    EXPECT_NEAR(flatPoint(real, 0, 0, 700).z(), -0.549364, 1e-5);
    // Lifted lines keep their separation from the face.
    EXPECT_NEAR(flatPoint(real, 0, 0, 0, 1.003).z(), 0.015, 1e-6);
}

TEST(FlatMorph, EaseIsSmoothstep)
{
    EXPECT_DOUBLE_EQ(easeMorph(0), 0);
    EXPECT_DOUBLE_EQ(easeMorph(1), 1);
    EXPECT_DOUBLE_EQ(easeMorph(0.5), 0.5);
    // Smoothstep is 3t² − 2t³, so 0.25 gives 0.1875 − 0.03125 = 0.15625.
    EXPECT_NEAR(easeMorph(0.25), 0.15625, 1e-12);
}

TEST(FlatMorph, RegistryBlendsPositionsAndDropsTransientEntries)
{
    MorphRegistry registry;
    auto geometry = std::make_shared<gfx::Geometry>();
    geometry->setAttribute("position", {0, 0, 0, 0, 0, 0}, 3);
    const std::vector<float> sphere = {5, 0, 0, 0, 5, 0};
    const std::vector<float> flat = {0, 0, 0, 0, 5, 2};
    // Registering at morph 0 writes the sphere array into the geometry at once, before any
    // applyMorphTo call.
    auto entry = registerMorph(registry, geometry, sphere, flat, 0.0);
    EXPECT_EQ(geometry->attribute("position")->data, sphere) << "brought to the current morph at once";

    const auto revision = geometry->attribute("position")->revision;
    applyMorphTo(*entry, 0.5);
    // The blend is linear between the two arrays: (5 + 0)/2 = 2.5 and (0 + 2)/2 = 1.
    EXPECT_EQ(geometry->attribute("position")->data, (std::vector<float>{2.5f, 0, 0, 0, 5, 1}));
    // The revision must rise, or the changed positions would not be flagged for upload.
    EXPECT_GT(geometry->attribute("position")->revision, revision) << "flagged for upload";

    // Arrays that do not match the geometry are never written out of bounds.
    auto mismatched = registerMorph(registry, geometry, {1, 2, 3}, {4, 5, 6}, 1.0);
    // Arrays of three floats against a position buffer of six leave the buffer as it was.
    EXPECT_EQ(geometry->attribute("position")->data, (std::vector<float>{2.5f, 0, 0, 0, 5, 1}));
}

TEST(FlatMorph, SphereSeamColumnLandsOnBothEdges)
{
    const DepthScale scale;
    MorphRegistry registry;
    auto sphere = gfx::makeSphereGeometry(5, 16, 8);
    auto entry = registerSphereSurfaceMorph(registry, scale, sphere, 0.0);
    ASSERT_TRUE(entry);
    float minX = 1e9f, maxX = -1e9f;
    const auto& uv = sphere->attribute("uv")->data;
    // The flat y of each vertex follows its v texture coordinate, (v − 0.5) × 10, which spans the
    // map's full height.
    for (size_t i = 0; i < entry->flat.size() / 3; ++i) {
        minX = std::min(minX, entry->flat[i * 3]);
        maxX = std::max(maxX, entry->flat[i * 3]);
        EXPECT_NEAR(entry->flat[i * 3 + 1], (uv[i * 2 + 1] - 0.5f) * 10, 1e-4);
    }
    // The seam column appears on both the left edge and the right edge, so the unrolled sphere
    // reaches from −10 to 10.
    EXPECT_NEAR(minX, -10, 1e-5);
    EXPECT_NEAR(maxX, 10, 1e-5);

    // Unrolled, the sphere's triangles tile the whole map, pole rows included, without gaps.
    const auto& index = sphere->index();
    double area = 0;
    // Summing the unsigned area of each flat triangle and comparing it with FLAT_W × FLAT_H shows
    // the triangles cover the map with no gaps, the pole rows included.
    for (size_t i = 0; i + 2 < index.size(); i += 3) {
        const auto at = [&](uint32_t k) { return QVector3D(entry->flat[k * 3], entry->flat[k * 3 + 1], 0); };
        area += 0.5 * std::abs(QVector3D::crossProduct(at(index[i + 1]) - at(index[i]),
                                                       at(index[i + 2]) - at(index[i]))
                                   .z());
    }
    EXPECT_NEAR(area, FLAT_W * FLAT_H, 1e-3);
}

TEST(FlatMorph, AntimeridianSegmentsCollapseOnTheMap)
{
    const DepthScale scale;
    std::vector<float> pairs;
    // 179° and −179° are neighbours on the globe but lie near x = ±9.94 on the map; 10° to 20° is
    // an ordinary segment used as a control.
    for (auto [lon1, lon2] : {std::pair{179.0, -179.0}, std::pair{10.0, 20.0}}) {
        for (double lon : {lon1, lon2}) {
            const QVector3D p = flatPoint(scale, 10, lon, 0, 1.003);
            pairs.insert(pairs.end(), {p.x(), p.y(), p.z()});
        }
    }
    const std::vector<float> before = pairs;
    collapseAntimeridianSegments(pairs);
    // The segment that crosses the antimeridian is collapsed: its second end is moved onto its
    // first.
    EXPECT_EQ(std::vector<float>(pairs.begin() + 3, pairs.begin() + 6),
              std::vector<float>(pairs.begin(), pairs.begin() + 3));
    // The segment that does not cross is left exactly as it was.
    EXPECT_EQ(std::vector<float>(pairs.begin() + 6, pairs.end()),
              std::vector<float>(before.begin() + 6, before.end()));
}

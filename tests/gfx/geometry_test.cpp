/*
 * Checks gfx::Geometry and its sphere, plane and ring builders. vertex reads one element of a
 * named attribute. forEachTriangle walks the index buffer three entries at a time and passes each
 * triangle's cross-product normal and centroid to a check. The builder tests pin vertex counts, UV
 * layout and winding. The rest cover attribute validation, the revision counters that signal
 * re-uploads, the bounding sphere, and the clamping of instance counts and draw ranges.
 */
#include "gfx/Geometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

QVector3D vertex(const gfx::Geometry& geometry, const char* name, std::uint32_t i)
{
    const gfx::Attribute* a = geometry.attribute(name);
    // Attribute data is flat, with components floats per element, so element i starts at i *
    // components. The product is taken in size_t.
    const float* p = a->data.data() + std::size_t(i) * std::size_t(a->components);
    // Two-component attributes such as uv get z = 0, so one helper reads both kinds.
    return QVector3D(p[0], p[1], a->components > 2 ? p[2] : 0.0f);
}

// Every triangle's counter-clockwise normal, paired with a point of the triangle.
template <typename Check> void forEachTriangle(const gfx::Geometry& geometry, Check check)
{
    const auto& index = geometry.index();
    // A failed ASSERT inside this void helper returns from the helper only, skipping the walk over
    // an index list whose length is not a multiple of three.
    ASSERT_EQ(index.size() % 3, 0u);
    for (std::size_t i = 0; i < index.size(); i += 3) {
        const QVector3D a = vertex(geometry, "position", index[i]),
                        b = vertex(geometry, "position", index[i + 1]),
                        c = vertex(geometry, "position", index[i + 2]);
        // By the right-hand rule, the cross product of the two edges from a points out of the side
        // from which the triangle winds counter-clockwise.
        check(QVector3D::crossProduct(b - a, c - a), (a + b + c) / 3);
    }
}

TEST(SphereGeometry, UvRunsSouthToNorthAndAroundFromMinusX)
{
    auto sphere = gfx::makeSphereGeometry(2, 16, 8);
    // 16 segments and 8 rings give (16 + 1) * (8 + 1) vertices. The seam column and the pole rows
    // repeat positions so that u and v can each reach both 0 and 1.
    EXPECT_EQ(sphere->vertexCount(), 17 * 9);
    EXPECT_LT(sphere->maxIndex(), std::uint32_t(sphere->vertexCount()));
    for (std::uint32_t i = 0; i < std::uint32_t(sphere->vertexCount()); ++i) {
        const QVector3D p = vertex(*sphere, "position", i);
        const QVector3D uv = vertex(*sphere, "uv", i);
        EXPECT_NEAR(p.length(), 2.0f, 1e-4f);
        // For a sphere centred on the origin, the normal is the position divided by the radius.
        EXPECT_NEAR((vertex(*sphere, "normal", i) - p / 2).length(), 0.0f, 1e-5f);
        // v = 0 gives y = -2 (south), v = 0.5 gives the equator and v = 1 gives y = 2 (north).
        EXPECT_NEAR(p.y(), -2 * std::cos(uv.y() * 3.14159265f), 1e-4f) << "v = 0 south, 1 north";
        if (std::abs(uv.y() - 0.5f) < 1e-6f) { // equator
            // On the equator, u = 0 lies on -X and u = 0.25 lies on +Z.
            const QVector3D expected(-std::cos(uv.x() * 2 * 3.14159265f), 0,
                                     std::sin(uv.x() * 2 * 3.14159265f));
            EXPECT_NEAR((p / 2 - expected).length(), 0.0f, 1e-4f) << "u = " << uv.x();
        }
    }
    EXPECT_NEAR(sphere->boundingSphere.radius, 2.0f, 1e-4f);
    EXPECT_NEAR(sphere->boundingSphere.center.length(), 0.0f, 1e-4f);
}

TEST(SphereGeometry, TrianglesFaceOutwards)
{
    auto sphere = gfx::makeSphereGeometry(1, 12, 6);
    int triangles = 0;
    int withArea = 0;
    forEachTriangle(*sphere, [&](QVector3D normal, QVector3D centroid) {
        ++triangles;
        if (normal.length() < 1e-6f) return; // the pole rows' second triangles meet at the pole
        ++withArea;
        EXPECT_GT(QVector3D::dotProduct(normal, centroid), 0.0f);
    });
    EXPECT_EQ(triangles, 12 * 6 * 2);
    // 12 * 6 quads give 144 triangles. The top and bottom rows each have 12 zero-area triangles,
    // which leaves 120 with area.
    EXPECT_EQ(withArea, 12 * 6 * 2 - 2 * 12); // one triangle with area per quad at the poles
}

TEST(FlatGeometry, PlaneAndRingFaceFrontTowardsPlusZ)
{
    for (const auto& geometry : {gfx::makePlaneGeometry(2, 1), gfx::makeCircleRingGeometry(0.5f, 1, 24)}) {
        // A positive z normal means every triangle winds counter-clockwise when seen from +Z.
        forEachTriangle(*geometry, [](QVector3D normal, QVector3D) { EXPECT_GT(normal.z(), 0.0f); });
    }
    auto ring = gfx::makeCircleRingGeometry(0.5f, 1, 24);
    for (std::uint32_t i = 0; i < std::uint32_t(ring->vertexCount()); ++i) {
        const float r = vertex(*ring, "position", i).length();
        // Each ring vertex lies on either the inner radius or the outer radius.
        EXPECT_TRUE(std::abs(r - 0.5f) < 1e-5f || std::abs(r - 1.0f) < 1e-5f) << r;
        const QVector3D uv = vertex(*ring, "uv", i);
        EXPECT_GE(uv.x(), 0.0f);
        EXPECT_LE(uv.x(), 1.0f);
    }
}

TEST(Geometry, RejectsMalformedAttributes)
{
    gfx::Geometry geometry;
    // Four floats cannot form 3-component elements, and zero components is rejected; a rejected
    // call stores nothing, as the null lookup below shows.
    EXPECT_FALSE(geometry.setAttribute("position", {1, 2, 3, 4}, 3));
    EXPECT_FALSE(geometry.setAttribute("position", {1, 2, 3}, 0));
    EXPECT_FALSE(geometry.setInstanceAttribute("offset", {1, 2, 3, 4, 5}, 5));
    EXPECT_EQ(geometry.attribute("position"), nullptr);
    // Empty data is accepted and gives zero vertices and an empty bound.
    EXPECT_TRUE(geometry.setAttribute("position", {}, 3));
    EXPECT_EQ(geometry.vertexCount(), 0);
    EXPECT_TRUE(geometry.boundingSphere.isEmpty());
}

TEST(Geometry, RevisionsMoveOnlyWithChanges)
{
    gfx::Geometry geometry;
    geometry.setAttribute("position", {0, 0, 0, 1, 0, 0}, 3);
    geometry.setInstanceAttribute("instanceOffset", {0, 0, 0}, 3);
    const std::uint64_t position = geometry.attribute("position")->revision;
    const std::uint64_t offset = geometry.attribute("instanceOffset")->revision;
    const std::uint64_t layout = geometry.layoutRevision();

    geometry.instanceCount = 1;
    geometry.drawCount = 1;
    // markDirty bumps only the named attribute's revision. Editing data does not change
    // layoutRevision.
    geometry.markDirty("instanceOffset");
    EXPECT_EQ(geometry.attribute("position")->revision, position);
    EXPECT_GT(geometry.attribute("instanceOffset")->revision, offset);
    EXPECT_EQ(geometry.layoutRevision(), layout) << "editing data keeps the vertex layout";

    geometry.attribute("position")->data = {0, 0, 0, 4, 0, 0};
    geometry.markDirty("position");
    EXPECT_GT(geometry.attribute("position")->revision, position);
    // The edited positions span x from 0 to 4, so the sphere is centred at 2 with radius 2.
    EXPECT_NEAR(geometry.boundingSphere.radius, 2.0f, 1e-5f) << "bound follows the edited positions";

    geometry.setAttribute("color", {1, 1, 1, 1, 1, 1}, 3);
    // Adding an attribute changes the vertex layout, so layoutRevision moves.
    EXPECT_GT(geometry.layoutRevision(), layout);
    geometry.markDirty("missing"); // ignored
}

TEST(Geometry, BoundingSphereSkipsNonFiniteValues)
{
    gfx::Geometry geometry;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    geometry.setAttribute("position", {-1, 0, 0, nan, 5, 5, 1, 0, 0}, 3);
    // The NaN vertex is skipped; the remaining points at x = -1 and x = 1 give radius 1.
    EXPECT_NEAR(geometry.boundingSphere.radius, 1.0f, 1e-6f);
    geometry.setAttribute("position", {nan, nan, nan}, 3);
    EXPECT_TRUE(geometry.boundingSphere.isEmpty());
}

TEST(Geometry, InstancesToDrawStayWithinCapacity)
{
    gfx::Geometry geometry;
    EXPECT_EQ(geometry.instancesToDraw(), 0);
    // Ten offsets but only eight colours: the shorter instance attribute caps the drawable count
    // at 8.
    geometry.setInstanceAttribute("instanceOffset", std::vector<float>(3 * 10), 3);
    geometry.setInstanceAttribute("instanceColor", std::vector<float>(4 * 8), 4);
    struct Case
    {
        int instanceCount;
        int expected;
    };
    // A negative count means every instance (8 here). Larger counts clamp to 8, and 0 draws
    // nothing.
    for (const Case c : {Case{-1, 8}, Case{0, 0}, Case{5, 5}, Case{8, 8}, Case{50, 8}}) {
        geometry.instanceCount = c.instanceCount;
        EXPECT_EQ(geometry.instancesToDraw(), c.expected) << c.instanceCount;
    }
}

TEST(Geometry, DrawRangeClampsToTheElements)
{
    gfx::Geometry geometry;
    geometry.setAttribute("position", std::vector<float>(3 * 10), 3);
    struct Case
    {
        int start, count, first, drawn;
    };
    // With 10 vertices: start 8 with count 5 leaves 2; start 12 clamps to 10 and draws nothing;
    // start -4 clamps to 0; count -1 draws to the end.
    for (const Case c :
         {Case{0, -1, 0, 10}, Case{2, 3, 2, 3}, Case{8, 5, 8, 2}, Case{12, -1, 10, 0}, Case{-4, 2, 0, 2}}) {
        geometry.drawStart = c.start;
        geometry.drawCount = c.count;
        EXPECT_EQ(geometry.drawRange(), std::make_pair(c.first, c.drawn)) << c.start << "," << c.count;
    }
    geometry.drawStart = 0;
    geometry.drawCount = -1;
    // With an index buffer, the range is measured in indices (6) rather than vertices (10).
    geometry.setIndex({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(geometry.drawRange(), std::make_pair(0, 6)) << "indexed geometry counts indices";
}

} // namespace

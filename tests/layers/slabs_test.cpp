/*
 * Tests the reading of the binary slab file and the sheet meshes built from it. `parseSlabFile`
 * turns bytes into grids of depth nodes, `buildSlabRegionMesh` turns one grid into vertices,
 * triangles and colours, and `loadSlabLayer` and `rebuildSlabMeshes` put those meshes into a layer
 * group and a morph registry. The tests either use the embedded file or build a file byte by byte
 * with `slabFile`, which fixes the layout the parser expects. The load tests share a counting
 * reader lambda to show when the file is read again. The depth-scale test routes the rebuild
 * through the hook that `setDepthScaleMode` calls.
 */
#include "layers/Slabs.h"

#include "host/EmbeddedFiles.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace layers;

namespace {

// A slab file written by hand: each region as (lon0, lat0, step, nx, ny, depths).
struct RegionSpec
{
    float lon0, lat0, step;
    int nx, ny;
    std::vector<std::uint16_t> depths;
};

// Writes the file little-endian: a u16 region count, then for each region a 20-byte header (a
// 4-byte code, three floats and two u16 sizes) followed by its depths as u16 values. The depths
// are written as given and are not checked against nx × ny, so a test can build a short region.
// For example, one 2 × 2 region takes 2 + 20 + 8 = 30 bytes.
QByteArray slabFile(const std::vector<RegionSpec>& regions)
{
    QByteArray out;
    // Low byte first, matching the little-endian layout the parser reads.
    const auto u16 = [&out](std::uint16_t v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    // memcpy copies the float's bit pattern into an integer without breaking aliasing rules, and
    // the bytes are then appended low byte first.
    const auto f32 = [&out](float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        for (int k = 0; k < 4; ++k)
            out.append(char((bits >> (8 * k)) & 0xff));
    };
    // The count is cut to 16 bits, so a list of more than 65535 regions would write a wrong count.
    u16(std::uint16_t(regions.size()));
    for (const RegionSpec& r : regions) {
        out.append("abc", 4); // code with its zero byte
        f32(r.lon0);
        f32(r.lat0);
        f32(r.step);
        u16(std::uint16_t(r.nx));
        u16(std::uint16_t(r.ny));
        for (std::uint16_t d : r.depths)
            u16(d);
    }
    return out;
}

// Colour callback that ignores depth, for tests that check only geometry.
QVector3D white(double)
{
    return {1, 1, 1};
}

// Vertex v's position takes three consecutive floats, so its distance from the globe's centre is
// the length of that triple.
double vertexRadius(const SlabMeshData& mesh, std::size_t v)
{
    return QVector3D(mesh.sphere[v * 3], mesh.sphere[v * 3 + 1], mesh.sphere[v * 3 + 2]).length();
}

} // namespace

TEST(SlabFile, TheShippedFileHoldsTwentySevenRegions)
{
    const auto bytes = host::readEmbeddedFile(SLAB_PATH);
    ASSERT_TRUE(bytes);
    // The size agrees with the layout: 2 + 27 × 20 header bytes + 364492 nodes × 2 = 2 + 540 +
    // 728984 = 729526.
    EXPECT_EQ(bytes->size(), 729526);
    const SlabFile file = parseSlabFile(*bytes);
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    ASSERT_EQ(file->regions.size(), 27u);

    const SlabGrid& aleutians = file->regions.front();
    EXPECT_FLOAT_EQ(aleutians.lon0, 161);
    EXPECT_FLOAT_EQ(aleutians.lat0, 45);
    EXPECT_NEAR(aleutians.step, 0.2, 1e-6);
    EXPECT_EQ(aleutians.nx, 326);
    EXPECT_EQ(aleutians.ny, 116);

    std::size_t nodes = 0, withDepth = 0, vertices = 0;
    std::uint16_t deepest = 0;
    const geo::DepthScale scale;
    for (const SlabGrid& grid : file->regions) {
        nodes += grid.depths.size();
        for (std::uint16_t d : grid.depths) {
            // A depth of zero marks a node without slab.
            withDepth += d != 0;
            deepest = std::max(deepest, d);
        }
        // Each region is meshed on its own, so every index must stay below that mesh's own vertex
        // count.
        const SlabMeshData mesh = buildSlabRegionMesh(grid, scale, white);
        vertices += mesh.vertexCount();
        EXPECT_GT(mesh.triangleCount(), 0u);
        for (std::uint32_t i : mesh.index)
            ASSERT_LT(i, mesh.vertexCount());
    }
    EXPECT_EQ(nodes, 364492u);
    EXPECT_EQ(withDepth, 57644u);
    // A mesh has exactly one vertex per node with a depth, so nodes with depth zero add no vertex.
    EXPECT_EQ(vertices, withDepth);
    EXPECT_EQ(deepest, 7000) << "700.0 km";
}

TEST(SlabFile, ACutOrPaddedFileIsRejectedWithoutReadingPastItsEnd)
{
    const auto bytes = host::readEmbeddedFile(SLAB_PATH);
    ASSERT_TRUE(bytes);
    // The count takes 2 bytes, the header 20, and 326 × 116 depths take 75632 bytes, so the first
    // region ends at byte 75654. The cut lengths land inside the count, inside the first header,
    // one byte short of and exactly at the first region's end, and inside the second header.
    const qsizetype firstRegion = 2 + 20 + 326 * 116 * 2;
    // The view holds only the first n bytes, so a read past them would be caught by the sanitizers.
    for (qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(21), firstRegion - 1, firstRegion,
                        firstRegion + 19, bytes->size() - 1}) {
        const QByteArray cut = bytes->left(n);
        // The view is built over the copy's own data and size, so it ends exactly at byte n.
        const SlabFile file = parseSlabFile(QByteArrayView(cut.constData(), cut.size()));
        EXPECT_FALSE(file.ok()) << n;
        // A failure must yield either no value or no regions, never a partial list.
        EXPECT_TRUE(!file || file->regions.empty()) << n;
    }
    // The file must end exactly where the last region ends.
    EXPECT_FALSE(parseSlabFile(*bytes + QByteArray(1, '\0')).ok()) << "bytes after the last region";
    // The sizes and depth count agree here, so only the step of zero makes the file invalid.
    EXPECT_FALSE(parseSlabFile(slabFile({{161, 45, 0, 1, 1, {10}}})).ok()) << "a zero step";
}

TEST(SlabMesh, DropsTheAntimeridianColumnAndCellsWithoutSlab)
{
    // Columns at 179.5, 179.7, 179.9 and −179.9 (180.1 wrapped): the last cell column straddles the
    // antimeridian. One node without depth removes the two triangles of each cell touching it.
    const SlabGrid grid = parseSlabFile(slabFile({{179.5f,
                                                   10,
                                                   0.2f,
                                                   4,
                                                   3,
                                                   {100, 100, 100, 100, //
                                                    100, 100, 100, 100, //
                                                    100, 100, 100, 0}}}))
                              ->regions.at(0);
    const SlabMeshData mesh = buildSlabRegionMesh(grid, geo::DepthScale{}, white);
    // 12 nodes minus the one with depth zero leave 11 vertices. The nodes of the wrapped column
    // still get vertices, even though no triangle uses them.
    EXPECT_EQ(mesh.vertexCount(), 11u);
    // Cells: 2 rows × 2 columns west of 180 keep both triangles; the straddling column keeps none.
    EXPECT_EQ(mesh.triangleCount(), 8u);
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.index[t * 3 + std::size_t(k)];
            // `flat[v * 3]` is the vertex's x on the flat map. A triangle spanning the
            // antimeridian would have vertices at both edges, so some x would be negative.
            EXPECT_GT(mesh.flat[v * 3], 0.0f) << "every kept triangle lies at the map's east edge";
        }
    }
}

TEST(SlabMesh, ColoursByDepthAndPlacesEachNodeAtItsDepth)
{
    const SlabGrid grid =
        parseSlabFile(slabFile({{140, -20, 0.2f, 2, 2, {7000, 7000, 7000, 7000}}}))->regions.at(0);
    double seenKm = 0;
    // All four nodes share one depth, so the last value the callback records is the value for
    // every node.
    const SlabMeshData mesh = buildSlabRegionMesh(grid, geo::DepthScale{}, [&](double km) {
        seenKm = km;
        return QVector3D(0x7a / 255.0f, 0x1f / 255.0f, 1);
    });
    // A stored 7000 reaches the colour callback as 700.0 km, so depths are stored in tenths of a
    // kilometre.
    EXPECT_DOUBLE_EQ(seenKm, 700.0);
    // Under the default scale, a node at 700 km lies at `MIN_QUAKE_RADIUS_EXAGGERATED` from the
    // centre.
    EXPECT_NEAR(vertexRadius(mesh, 0), geo::MIN_QUAKE_RADIUS_EXAGGERATED, 1e-4);
    // The callback's colour is copied into the vertex colour array.
    EXPECT_FLOAT_EQ(mesh.colors[0], 0x7a / 255.0f);
}

TEST(SlabLayerLoad, AFailedReadLeavesNoSheetsAndIsTriedAgain)
{
    SlabLayer layer = makeSlabLayer();
    geo::MorphRegistry registry;
    const geo::DepthScale scale;
    int reads = 0;
    std::optional<QByteArray> answer;
    // The reader counts its calls and returns whatever `answer` holds, so the test can make a read
    // fail and then succeed.
    const SlabFileReader reader = [&](const QString&) {
        ++reads;
        return answer;
    };
    EXPECT_FALSE(loadSlabLayer(layer, reader, scale, registry, 0, white).ok());
    // The first 20 bytes stop inside the region header, so parsing fails after the read itself
    // succeeded.
    answer = slabFile({{140, -20, 0.2f, 2, 2, {100, 100, 100}}}).left(20); // cut short
    EXPECT_FALSE(loadSlabLayer(layer, reader, scale, registry, 0, white).ok());
    EXPECT_TRUE(layer.group->children.empty());
    EXPECT_TRUE(registry.morphTargets.empty());
    // Neither failure keeps bytes, sheets or morph entries, so the next call reads the file again.
    EXPECT_FALSE(layer.bytes);

    answer = slabFile({{140, -20, 0.2f, 2, 2, {100, 100, 100, 100}}});
    EXPECT_TRUE(loadSlabLayer(layer, reader, scale, registry, 0, white).ok());
    EXPECT_TRUE(loadSlabLayer(layer, reader, scale, registry, 0, white).ok());
    // The three reads are the two failures and the first success; the fourth call uses the kept
    // bytes without reading.
    EXPECT_EQ(reads, 3) << "read once it succeeded";
    EXPECT_EQ(layer.group->children.size(), 1u);
    EXPECT_EQ(registry.morphTargets.size(), 1u);
}

TEST(SlabLayerLoad, ADepthScaleChangeRebuildsTheSheetsAtTheirNewDepths)
{
    SlabLayer layer = makeSlabLayer();
    geo::MorphRegistry registry;
    geo::DepthScale scale;
    // Both regions sit at 3500, which is 350 km, so every vertex of either sheet has the same
    // radius.
    const QByteArray bytes = slabFile(
        {{140, -20, 0.2f, 2, 2, {3500, 3500, 3500, 3500}}, {160, -20, 0.2f, 2, 2, {3500, 3500, 3500, 3500}}});
    // Looks up the first child on each call, because a rebuild replaces the children.
    const auto radius = [&] {
        const auto& position = layer.group->children.at(0)->geometry->attribute("position")->data;
        return QVector3D(position[0], position[1], position[2]).length();
    };
    ASSERT_TRUE(loadSlabLayer(
                    layer, [&](const QString&) { return std::optional(bytes); }, scale, registry, 0, white)
                    .ok());
    const double exaggerated = radius();
    // `depthToRadius` at 350 km matches the sheet, so the mesh radius comes from the current
    // scale.
    EXPECT_NEAR(exaggerated, geo::depthToRadius(scale, 350), 1e-4);

    int rebuilds = 0;
    geo::DepthScaleHooks hooks;
    // `setDepthScaleMode` calls this hook to rebuild, and the counter shows it ran once per mode
    // change.
    hooks.rebuildSlabs = [&] {
        ++rebuilds;
        rebuildSlabMeshes(layer, scale, registry, 0, white);
    };
    ASSERT_TRUE(geo::setDepthScaleMode(scale, geo::DepthScaleMode::Real, hooks));
    EXPECT_EQ(rebuilds, 1);
    EXPECT_NEAR(radius(), geo::depthToRadius(scale, 350), 1e-4);
    // Under Real the sheet sits more than one unit farther from the centre than under the first
    // scale.
    EXPECT_GT(radius(), exaggerated + 1);
    EXPECT_EQ(layer.group->children.size(), 2u);
    // A rebuild replaces the sheets and their morph entries rather than adding new ones beside
    // them.
    EXPECT_EQ(registry.morphTargets.size(), 2u) << "the old sheets' morph entries are gone";
    EXPECT_EQ(layer.group->children.at(0)->material, layer.material) << "one shared material";

    ASSERT_TRUE(geo::setDepthScaleMode(scale, geo::DepthScaleMode::Exaggerated, hooks));
    // Switching back to Exaggerated gives back the radius measured first.
    EXPECT_NEAR(radius(), exaggerated, 1e-5);
}

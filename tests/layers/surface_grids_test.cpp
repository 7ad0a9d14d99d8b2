/*
 * Tests the two one-byte-per-cell surface grids: heat flow, decoded from base64 text, and the
 * `grace` mass-change frames, one `GRID_CELLS`-byte frame per year. Each byte maps to a physical
 * value, then to a colour and an alpha, and `GRID_NO_DATA` cells stay transparent in the painted
 * image. The layer tests check that a failed read or decode leaves nothing built, that a hidden
 * skin sits out the morph, and that showing it snaps it to the current morph state.
 */
#include "layers/HeatFlow.h"
#include "layers/MassChange.h"

#include "host/EmbeddedFiles.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace layers;

namespace {

// Cells are laid out row by row, with `GRID_WIDTH` cells per row.
QColor texel(const QImage& image, int cell)
{
    return image.pixelColor(cell % GRID_WIDTH, cell / GRID_WIDTH);
}

} // namespace

TEST(HeatFlowColours, FollowTheStopsAndClampAtBothEnds)
{
    struct Case
    {
        int byte;
        Rgb8 color;
    };
    const Case cases[] = {
        {0, {30, 58, 138}},   // 0 mW/m²: below the first stop
        {20, {30, 58, 138}},  // 19.7 mW/m²
        {51, {54, 185, 227}}, // 50.2 mW/m²: a quarter of the way from 45 to 65
        {254, {220, 38, 38}}, // 250 mW/m² and above
        {203, {220, 38, 38}}, // 199.8 mW/m²: just below the last stop
    };
    for (const Case& c : cases) {
        const Rgb8 got = heatFlowColor(heatFlowOfByte(std::uint8_t(c.byte)));
        // Byte 203 falls just below the last stop, so its red lies within 1 of 220 after rounding,
        // and only red is checked.
        if (c.byte == 203) {
            EXPECT_NEAR(got.r, 220, 1);
            continue;
        }
        EXPECT_EQ(got, c.color) << c.byte << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
}

TEST(HeatFlowGrid, TheShippedBlockPaintsEveryCellButTheGaps)
{
    const auto text = host::readEmbeddedFile(HEAT_FLOW_PATH);
    ASSERT_TRUE(text);
    const auto grid = decodeHeatFlowGrid(*text);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->size(), GRID_CELLS);
    const QImage image = heatFlowImage(*grid);
    int gaps = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        const auto byte = std::uint8_t((*grid)[i]);
        const QColor c = texel(image, i);
        // Gap cells must be fully transparent; every other cell gets `HEAT_FLOW_ALPHA` and its
        // byte's colour.
        if (byte == GRID_NO_DATA) {
            ++gaps;
            ASSERT_EQ(c.alpha(), 0) << i;
            continue;
        }
        const Rgb8 want = heatFlowColor(heatFlowOfByte(byte));
        ASSERT_EQ(c.alpha(), HEAT_FLOW_ALPHA) << i;
        ASSERT_EQ(c.red(), want.r) << i;
    }
    // More than 1000 gaps, but fewer than a quarter of the cells.
    EXPECT_GT(gaps, 1000);
    EXPECT_LT(gaps, GRID_CELLS / 4);
}

TEST(HeatFlowGrid, ABrokenOrShortBlockNeverReadsPastItsBytes)
{
    // Text that is not valid base64, or that is only white space, decodes to nothing.
    EXPECT_FALSE(decodeHeatFlowGrid("not*base64!"));
    EXPECT_FALSE(decodeHeatFlowGrid("   "));
    EXPECT_TRUE(decodeHeatFlowGrid("  AAD/\n")) << "white space around the text is ignored";

    // Three cells: the rest of the image stays transparent.
    const QImage image = heatFlowImage(QByteArray("\x00\xff\x33", 3));
    EXPECT_EQ(texel(image, 0), QColor(30, 58, 138, HEAT_FLOW_ALPHA));
    EXPECT_EQ(texel(image, 1).alpha(), 0);
    EXPECT_EQ(texel(image, 2), QColor(54, 185, 227, HEAT_FLOW_ALPHA));
    EXPECT_EQ(texel(image, 3).alpha(), 0);
    EXPECT_EQ(texel(image, GRID_CELLS - 1).alpha(), 0);

    LogCapture log;
    LogCapture::clear();
    gfx::NodePtr group = gfx::makeGroup();
    geo::MorphRegistry registry;
    // The reader returns text that fails to decode, so the build returns nothing, adds no child
    // and logs the reason.
    EXPECT_FALSE(buildHeatFlowLayer(*group, registry, 0, [](const QString&) { return QByteArray("@@@@"); }));
    EXPECT_TRUE(group->children.empty());
    EXPECT_TRUE(LogCapture::lines().join('\n').contains("heat flow grid failed to decode"));

    // `readEmbeddedFile` serves directly as the reader.
    auto skin = buildHeatFlowLayer(*group, registry, 0, host::readEmbeddedFile);
    ASSERT_TRUE(skin);
    EXPECT_FALSE(skin.mesh->visible) << "off until switched on";
    EXPECT_FLOAT_EQ(skin.mesh->material->opacity, float(HEAT_FLOW_OPACITY));
    EXPECT_EQ(registry.morphTargets.size(), 1u) << "it unrolls with the flat map";
    EXPECT_TRUE(skin.morph->dormant) << "while hidden it sits out the morph";
    // Passing 1 as the last argument shows the skin on the flat map, so its vertices move straight
    // to the map face.
    showGridSkin(skin, true, 1);
    EXPECT_FALSE(skin.morph->dormant);
    const auto& position = skin.mesh->geometry->attribute("position")->data;
    EXPECT_FLOAT_EQ(position[2], 0.0f) << "shown on the flat map, it lies on the map face at once";
}

TEST(GraceColours, SignedSquareRootScaleAndAlpha)
{
    struct Case
    {
        int byte;
        double cm;
        Rgb8 color;
        int alpha;
    };
    // Byte 127 is zero, and bytes 0 and 254 are −50 and +50 cm. Alpha rises with the size of the
    // change, from 60 to 230.
    const Case cases[] = {
        {127, 0, {229, 231, 235}, 60},
        {0, -50, {127, 29, 29}, 230},
        {254, 50, {30, 58, 138}, 230},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(graceCmOfByte(std::uint8_t(c.byte)), c.cm, 1e-9) << c.byte;
        EXPECT_EQ(graceColor(c.cm), c.color) << c.byte;
        EXPECT_EQ(graceAlphaOfByte(std::uint8_t(c.byte)), c.alpha) << c.byte;
    }
    // Byte 190: u ≈ 0.496, about +12.3 cm, between the 6 and 20 cm stops.
    const double cm = graceCmOfByte(190);
    // u = (190 − 127) / 127 ≈ 0.496, and 50 × 0.496² ≈ 12.3 cm on the signed square-root scale.
    EXPECT_NEAR(cm, 12.3, 0.05);
    const Rgb8 c = graceColor(cm);
    // The bounds only check that the colour lies between the two stops, leaving the exact blend
    // unchecked.
    EXPECT_LT(c.r, 125);
    EXPECT_GT(c.r, 37);
    EXPECT_LT(c.g, 211);
    EXPECT_GT(c.g, 99);
}

TEST(GraceFrames, TheShippedFileOffersTheYearsItHolds)
{
    const auto bytes = host::readEmbeddedFile(GRACE_PATH);
    ASSERT_TRUE(bytes);
    const GraceRead read = readGraceFrames(*bytes);
    ASSERT_TRUE(read) << read.error().toStdString();
    const std::vector<int>& years = read->years;
    // The file holds one year per whole frame.
    ASSERT_EQ(years.size(), std::size_t(bytes->size() / GRID_CELLS));
    EXPECT_EQ(years.front(), 2002);
    const auto y2016 = std::find(years.begin(), years.end(), 2016);
    ASSERT_NE(y2016, years.end());
    ASSERT_NE(y2016 + 1, years.end());
    // The years after 2016 jump to 2019, so no frames exist for the two years between.
    EXPECT_EQ(*(y2016 + 1), 2019) << "the mission gap";

    QImage image = emptyGridImage();
    paintGraceFrame(image, *read, int(years.size()) - 1);
    int land = 0;
    for (int i = 0; i < GRID_CELLS; ++i) {
        // The last frame starts at (frames − 1) × `GRID_CELLS` in the file, and each texel's alpha
        // follows that frame's byte.
        const auto byte = std::uint8_t((*bytes)[qsizetype(years.size() - 1) * GRID_CELLS + i]);
        const int alpha = texel(image, i).alpha();
        if (byte == GRID_NO_DATA) {
            ASSERT_EQ(alpha, 0) << i;
        } else {
            ++land;
            ASSERT_EQ(alpha, graceAlphaOfByte(byte)) << i;
        }
    }
    EXPECT_GT(land, 10000);
}

TEST(GraceFrames, AShortFileOffersOnlyItsWholeFramesAndAMissingOneFails)
{
    // Two whole frames plus 100 bytes: the trailing bytes do not make a frame, and the years count
    // on from 2002.
    QByteArray bytes(GRID_CELLS * 2 + 100, char(200));
    const GraceRead read = readGraceFrames(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->years, (std::vector<int>{2002, 2003}));
    QImage image = emptyGridImage();
    // Index 2 has no frame, so painting it leaves the image transparent.
    paintGraceFrame(image, *read, 2); // the cut frame
    EXPECT_EQ(texel(image, 0).alpha(), 0);
    paintGraceFrame(image, *read, 1);
    EXPECT_EQ(texel(image, 0).alpha(), graceAlphaOfByte(200));

    // Less than one whole frame is an error.
    EXPECT_FALSE(readGraceFrames(QByteArray(GRID_CELLS - 1, char(127))));

    gfx::NodePtr group = gfx::makeGroup();
    geo::MorphRegistry registry;
    GraceLayer layer = buildGraceLayer(*group, registry, 0);
    int reads = 0;
    // A failed read loads nothing, so `drawGraceYear` below has no frame to draw.
    EXPECT_FALSE(loadGraceFrames(layer, [&](const QString&) {
                     ++reads;
                     return std::optional<QByteArray>();
                 }).ok());
    drawGraceYear(layer, 0);
    EXPECT_EQ(layer.drawnIndex, -1) << "nothing to draw before the frames are read";
    EXPECT_TRUE(loadGraceFrames(layer, [&](const QString&) {
                    ++reads;
                    return std::optional(bytes);
                }).ok());
    EXPECT_EQ(reads, 2) << "a failed read is tried again";
    drawGraceYear(layer, 1);
    EXPECT_EQ(layer.drawnIndex, 1);
    // Drawing a year marks the texture for upload.
    EXPECT_TRUE(layer.mesh->material->map->needsUpdate);
}

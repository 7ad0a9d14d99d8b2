/*
 * Decodes the embedded mass-change bytes and paints one year at a time into a grid skin's texture.
 * buildGraceLayer makes the transparent skin, loadGraceFrames keeps the whole frames in the layer,
 * and drawGraceYear repaints the texture from them, doing nothing until a load has succeeded.
 */
#include "layers/MassChange.h"

#include <algorithm>
#include <cmath>

namespace layers {

Rgb8 graceColor(double cm)
{
    return rampColor(GRACE_STOPS, cm);
}

double graceCmOfByte(std::uint8_t byte)
{
    // Byte 127 is no change, 254 is +50 cm and 0 is −50 cm; byte 191 gives u ≈ 0.504 and about
    // +12.7 cm, the square keeping small changes near zero.
    const double u = (double(byte) - 127.0) / 127.0;
    return (u < 0 ? -1.0 : 1.0) * u * u * 50.0;
}

int graceAlphaOfByte(std::uint8_t byte)
{
    const double u = (double(byte) - 127.0) / 127.0;
    // Saturates where |u| × 1.6 reaches 1, at u = 0.625 (about 19.5 cm); byte 191 gives 60 + 170 ×
    // 0.806 ≈ 197.
    return int(std::lround(60 + 170 * std::min(1.0, std::abs(u) * 1.6)));
}

GraceRead readGraceFrames(QByteArray bytes)
{
    // A file of 2.5 frames gives the first two years; bytes past the last listed year are ignored.
    const auto whole = std::min<qsizetype>(bytes.size() / GRID_CELLS, qsizetype(GRACE_YEARS.size()));
    if (whole == 0) return base::fail(QStringLiteral("no whole frame in %1 bytes").arg(bytes.size()));
    GraceFrames frames;
    frames.years.assign(GRACE_YEARS.begin(), GRACE_YEARS.begin() + whole);
    frames.bytes = std::move(bytes);
    return frames;
}

void paintGraceFrame(QImage& image, const GraceFrames& frames, int index)
{
    image.fill(Qt::transparent);
    if (index < 0 || std::size_t(index) >= frames.years.size()) return;
    const qsizetype offset = qsizetype(index) * GRID_CELLS;
    // Keeps the read inside the bytes even if the year list and the byte count disagree.
    if (offset + GRID_CELLS > frames.bytes.size()) return;
    const auto* cells = reinterpret_cast<const std::uint8_t*>(frames.bytes.constData()) + offset;
    for (int i = 0; i < GRID_CELLS; ++i) {
        const std::uint8_t byte = cells[i];
        if (byte == GRID_NO_DATA) continue;
        const Rgb8 c = graceColor(graceCmOfByte(byte));
        auto* texel = image.scanLine(i / GRID_WIDTH) + (i % GRID_WIDTH) * 4;
        texel[0] = c.r;
        texel[1] = c.g;
        texel[2] = c.b;
        texel[3] = std::uint8_t(graceAlphaOfByte(byte));
    }
}

GraceLayer buildGraceLayer(gfx::Node& group, geo::MorphRegistry& registry, double easedMorph)
{
    GraceLayer layer;
    GridSkin skin =
        makeGridSkin("grace", emptyGridImage(), GRACE_RADIUS_FACTOR, GRACE_OPACITY, registry, easedMorph);
    layer.mesh = skin.mesh;
    layer.morph = skin.morph;
    group.add(layer.mesh);
    return layer;
}

base::Result<void> loadGraceFrames(GraceLayer& layer, const GraceFileReader& readFile)
{
    if (layer.frames) return {};
    std::optional<QByteArray> bytes = readFile ? readFile(GRACE_PATH) : std::nullopt;
    if (!bytes) return base::fail(QStringLiteral("file not found"));
    GraceRead read = readGraceFrames(std::move(*bytes));
    if (!read) return base::fail(read.error());
    // frames is set only here, so a failed read leaves it empty and the next call reads again.
    layer.frames = std::move(read).value();
    return {};
}

void drawGraceYear(GraceLayer& layer, int index)
{
    if (!layer.frames || !layer.mesh) return;
    gfx::TexturePtr& texture = layer.mesh->material->map;
    paintGraceFrame(texture->image, *layer.frames, index);
    texture->needsUpdate = true;
    layer.drawnIndex = index;
}

} // namespace layers

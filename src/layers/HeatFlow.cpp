/*
 * Turns the embedded Base64 heat-flow block into a coloured grid skin. The text decodes to one
 * byte per cell. Each byte maps back to mW/m² and is coloured through HEAT_FLOW_STOPS into an
 * image, which becomes a morphing skin added to the caller's group.
 */
#include "layers/HeatFlow.h"

#include "geo/LayerNames.h"

#include <QDebug>

#include <algorithm>

namespace layers {

Rgb8 heatFlowColor(double q)
{
    return rampColor(HEAT_FLOW_STOPS, q);
}

double heatFlowOfByte(std::uint8_t byte)
{
    // Example: byte 127 gives 127 / 254 × 250 = 125 mW/m², and byte 254 gives the 250 cap.
    return byte / 254.0 * 250.0;
}

std::optional<QByteArray> decodeHeatFlowGrid(QByteArrayView base64)
{
    const QByteArray text = base64.toByteArray().trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Aborting on errors means any invalid character yields nothing at all, not partial bytes.
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

QImage heatFlowImage(QByteArrayView grid)
{
    QImage image = emptyGridImage();
    // A short grid paints only as far as it goes. Bytes beyond GRID_CELLS are ignored.
    const qsizetype cells = std::min<qsizetype>(grid.size(), GRID_CELLS);
    for (qsizetype i = 0; i < cells; ++i) {
        const auto byte = std::uint8_t(grid[i]);
        if (byte == GRID_NO_DATA) continue;
        const Rgb8 c = heatFlowColor(heatFlowOfByte(byte));
        // Cell i is at row i / GRID_WIDTH and column i % GRID_WIDTH, with four bytes per texel.
        auto* texel = image.scanLine(int(i / GRID_WIDTH)) + (i % GRID_WIDTH) * 4;
        texel[0] = c.r;
        texel[1] = c.g;
        texel[2] = c.b;
        texel[3] = HEAT_FLOW_ALPHA;
    }
    return image;
}

GridSkin buildHeatFlowLayer(gfx::Node& group, geo::MorphRegistry& registry, double easedMorph,
                            const HeatFlowReader& readFile)
{
    // A missing reader or an unreadable file takes the same failure path as bad Base64.
    const std::optional<QByteArray> text = readFile ? readFile(HEAT_FLOW_PATH) : std::nullopt;
    const std::optional<QByteArray> grid = text ? decodeHeatFlowGrid(*text) : std::nullopt;
    if (!grid) {
        qWarning().noquote() << "heat flow grid failed to decode";
        return {};
    }
    // A size mismatch only warns; the grid is still painted.
    if (grid->size() != GRID_CELLS)
        qWarning().noquote() << QStringLiteral("heat flow grid holds %1 of %2 cells; the rest stay empty")
                                    .arg(grid->size())
                                    .arg(GRID_CELLS);
    GridSkin skin = makeGridSkin(geo::HEAT_FLOW_KEY, heatFlowImage(*grid), HEAT_FLOW_RADIUS_FACTOR,
                                 HEAT_FLOW_OPACITY, registry, easedMorph);
    group.add(skin.mesh);
    return skin;
}

} // namespace layers

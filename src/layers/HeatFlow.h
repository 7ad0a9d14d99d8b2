#pragma once
// Surface heat flow (IHFC Global Heat Flow Database 2024) as a translucent skin: one byte per 1°
// cell, carried as Base64 text. byte = round(min(q, 250) / 250 × 254) for q in mW/m²; 255 = no data.

#include "layers/SurfaceGrid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace layers {

inline const QString HEAT_FLOW_PATH = QStringLiteral("/data/heatflow-grid.b64");
inline constexpr double HEAT_FLOW_OPACITY = 0.6;
inline constexpr double HEAT_FLOW_RADIUS_FACTOR = 1.002;
inline constexpr int HEAT_FLOW_ALPHA = 210;

inline constexpr std::array<ColorStop, 6> HEAT_FLOW_STOPS{{
    {20, {30, 58, 138}},
    {45, {14, 165, 233}},
    {65, {167, 243, 208}},
    {90, {251, 191, 36}},
    {130, {249, 115, 22}},
    {200, {220, 38, 38}},
}};

Rgb8 heatFlowColor(double q);
// mW/m² of a stored byte (not for 255).
double heatFlowOfByte(std::uint8_t byte);

// The grid bytes of the Base64 text (white space around it ignored), or nothing when it does not
// decode.
std::optional<QByteArray> decodeHeatFlowGrid(QByteArrayView base64);

// The grid painted: no-data cells and cells beyond a short grid stay fully transparent.
QImage heatFlowImage(QByteArrayView grid);

using HeatFlowReader = std::function<std::optional<QByteArray>(const QString& servedPath)>;

// Decodes the embedded block into the hidden skin; nothing (with a warning) when the block is
// missing or broken.
GridSkin buildHeatFlowLayer(gfx::Node& group, geo::MorphRegistry& registry, double easedMorph,
                            const HeatFlowReader& readFile);

} // namespace layers

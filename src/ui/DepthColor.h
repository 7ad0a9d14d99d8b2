#pragma once
// The depth colour ramp as the interface shows it (legend gradient, list rows). Four stops from
// shallow yellow to deep purple over 0 to 700 km.

#include <QColor>

#include <array>

namespace ui {

struct DepthStop
{
    double depthKm;
    int r, g, b;
};

inline constexpr std::array<DepthStop, 4> DEPTH_STOPS{
    {{0, 255, 224, 102}, {70, 255, 140, 66}, {300, 255, 59, 59}, {700, 122, 31, 255}}};

// Clamps to 0..700 km (NaN counts as 0) and interpolates within the segment holding the depth;
// channels round half up.
QColor depthColor(double depthKm);

} // namespace ui

/*
 * Maps depth to colour by linear interpolation along a four-stop ramp, magnitude to a base marker
 * radius, and the size setting with the camera distance to the per-frame radius multiplier.
 * depthColor and depthColorHex both go through depthColor8, so text colours match marker colours
 * to the byte.
 */
#include "render/QuakeStyle.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

struct Stop
{
    double depthKm;
    Rgb8 color;
};

constexpr Stop RAMP[] = {
    {0, {255, 224, 102}},
    {70, {255, 140, 66}},
    {300, {255, 59, 59}},
    {700, {122, 31, 255}},
};

int lerpChannel(int a, int b, double t)
{
    // Halves round up: 188.5 -> 189. The value is never negative, so truncating is flooring.
    return int(a + (b - a) * t + 0.5);
}

} // namespace

Rgb8 depthColor8(double depthKm)
{
    // NaN and infinities count as 0 km; the clamp puts every depth in some segment, and a depth on
    // a stop such as 70 km is taken by the lower segment with t = 1.
    const double d = std::isfinite(depthKm) ? std::clamp(depthKm, 0.0, 700.0) : 0.0;
    for (std::size_t i = 0; i + 1 < std::size(RAMP); ++i) {
        const Stop& a = RAMP[i];
        const Stop& b = RAMP[i + 1];
        if (d < a.depthKm || d > b.depthKm) continue;
        const double span = b.depthKm - a.depthKm;
        // Example: 185 km lies in the 70..300 segment, t = 115 / 230 = 0.5.
        const double t = span > 0 ? (d - a.depthKm) / span : 0.0;
        return {lerpChannel(a.color.r, b.color.r, t), lerpChannel(a.color.g, b.color.g, t),
                lerpChannel(a.color.b, b.color.b, t)};
    }
    return RAMP[std::size(RAMP) - 1].color;
}

QVector3D depthColor(double depthKm)
{
    const Rgb8 c = depthColor8(depthKm);
    return QVector3D(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f);
}

QString depthColorHex(double depthKm)
{
    const Rgb8 c = depthColor8(depthKm);
    return QColor(c.r, c.g, c.b).name(QColor::HexRgb);
}

float magRadius(double mag)
{
    const float m = std::isfinite(mag) ? float(std::max(mag, 0.0)) : 0.0f;
    // Magnitude 0 gives 0.015; magnitude 1 gives (0.03 + 0.018) × 0.5 = 0.024.
    return (0.03f + std::pow(m, 1.4f) * 0.018f) * 0.5f;
}

int setQuakeSizeNotch(QuakeSize& size, int notch)
{
    // A notch of 0 stores 1 and scale 0.1; a notch of 15 stores 10 and scale 1.0.
    size.quakeSizeNotch = std::clamp(notch, QUAKE_SIZE_NOTCH_MIN, QUAKE_SIZE_NOTCH_MAX);
    size.quakeSizeScale = size.quakeSizeNotch * QUAKE_SIZE_NOTCH_TO_SCALE;
    return size.quakeSizeNotch;
}

void setQuakeSizeAuto(QuakeSize& size, bool on)
{
    size.quakeSizeAutoZoom = on;
}

double computeQuakeVisualScale(const VisualScaleParams& p)
{
    if (p.inXr) return p.size.quakeSizeScale * XR_MARKER_SCALE;
    // The positive-base test also rejects 0 and NaN, so the division below is defined. Example:
    // scale 0.5, distance 3, rails 1.5..10, base 1.5 give 1.0.
    if (!p.hasCamera || !p.size.quakeSizeAutoZoom || !(p.baseMinDistance > 0)) return p.size.quakeSizeScale;
    const double dist = std::isfinite(p.cameraDistance) ? p.cameraDistance : p.baseMinDistance;
    const double perspectiveDist = std::min(p.maxDistance, std::max(p.minDistance, dist));
    return p.size.quakeSizeScale * perspectiveDist / p.baseMinDistance;
}

} // namespace render

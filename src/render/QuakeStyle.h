#pragma once
// The two encodings every quake carries: colour says how deep, size says how strong; and the one
// per-frame size multiplier fed by the size setting and the camera distance.

#include <QColor>
#include <QVector3D>

namespace render {

struct Rgb8
{
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// The depth ramp over 0..700 km: #ffe066, #ff8c42 at 70, #ff3b3b at 300, #7a1fff at 700.
// A non-numeric depth counts as 0; depths outside the range take the end colours.
Rgb8 depthColor8(double depthKm);
// The same as the renderer's colour value: each channel / 255, no colour-space conversion.
QVector3D depthColor(double depthKm);
// "#rrggbb" for text.
QString depthColorHex(double depthKm);

// Base radius in scene units: (0.03 + m^1.4 × 0.018) × 0.5 with m = max(mag, 0); NaN counts as 0.
// In single precision, as the marker buffers keep it (the power costs a third of the double one).
float magRadius(double mag);

inline constexpr double QUAKE_SIZE_NOTCH_TO_SCALE = 0.1;
inline constexpr double XR_MARKER_SCALE = 0.7;
inline constexpr int QUAKE_SIZE_NOTCH_MIN = 1;
inline constexpr int QUAKE_SIZE_NOTCH_MAX = 10;

// The size setting. Changing it touches no geometry: the multiplier is read every frame.
struct QuakeSize
{
    int quakeSizeNotch = 1;
    double quakeSizeScale = 0.1;
    bool quakeSizeAutoZoom = true;
};

// Stores the level (clamped to 1..10) and recomputes quakeSizeScale; returns the stored level.
int setQuakeSizeNotch(QuakeSize& size, int notch);
void setQuakeSizeAuto(QuakeSize& size, bool on);

// What the multiplier depends on this frame. The rails are the orbit controller's: the minimum
// blended between the globe and flat-map rails by the eased morph, the maximum the farthest
// zoom-out; baseMinDistance is the fixed globe-mode closest distance.
struct VisualScaleParams
{
    QuakeSize size;
    bool inXr = false;
    bool hasCamera = false;    // false until the camera and its orbit controller exist
    double cameraDistance = 0; // from the camera to the globe's centre
    double minDistance = 0;
    double maxDistance = 0;
    double baseMinDistance = 0;
};

// Multiplier of every marker's radius this frame: in a headset quakeSizeScale × 0.7; without
// "Auto" or a camera quakeSizeScale; otherwise quakeSizeScale × clamp(distance, rails) /
// baseMinDistance, so the on-screen size stays constant between the rails.
double computeQuakeVisualScale(const VisualScaleParams& params);

} // namespace render

#pragma once
// The north compass of the toolbox: its needle is the globe's north axis as seen on screen. It turns
// with the globe and shortens as the axis tips toward or away from the viewer, while a faint
// equator ellipse opens up. The dial is redrawn only when it visibly changes.

#include "gfx/Camera.h"

#include <QQuaternion>
#include <optional>

namespace interact {

inline constexpr double NEEDLE_MIN_SCALE = 0.18;    // an end-on axis still shows a stub
inline constexpr double EQUATOR_MIN_SHARE = 0.045;  // a hairline when the axis lies in the screen
inline constexpr double DIAL_RADIUS = 9;            // in the dial's 24-unit box
inline constexpr double NEEDLE_AWAY_OPACITY = 0.45; // the north pole tipped away from the viewer

// The polar axis in camera space.
struct NorthAxis
{
    double angleDeg = 0; // clockwise from screen-up
    double squash = 1;   // 1: the axis lies across the screen, 0: end-on
    double toward = 0;   // > 0: the north pole leans toward the viewer
};

// On the globe (morph below 0.5) from the globe's orientation and the camera; on the flat map
// north is up by construction.
NorthAxis northAxis(const QQuaternion& globeOrientation, const gfx::PerspectiveCamera& camera, double morph);

struct NorthDial
{
    double needleAngleDeg = 0; // rounded to 0.1°
    double needleScale = 1;    // max(0.18, squash rounded to 0.01)
    double needleOpacity = 1;
    double equatorRadiusY = 0; // dial units, two decimals
    double equatorAngleDeg = 0;
    friend bool operator==(const NorthDial&, const NorthDial&) = default;
};

struct NorthIndicator
{
    std::optional<double> lastAngle; // rounded values last drawn
    std::optional<double> lastSquash;
};

// Once per tick (not in a headset session): the dial to draw, or nothing when the rounded angle
// and squash equal the last drawn ones.
std::optional<NorthDial> updateNorthIndicator(NorthIndicator& indicator, const NorthAxis& axis);

} // namespace interact

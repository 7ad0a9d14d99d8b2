/*
 * Turns the globe's orientation and the camera into the north axis as seen on screen, then into
 * the dial's values. The angle and squash are rounded so that updateNorthIndicator returns a dial
 * only when they change.
 */
#include "interact/Compass.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace interact {

NorthAxis northAxis(const QQuaternion& globeOrientation, const gfx::PerspectiveCamera& camera, double morph)
{
    if (morph >= 0.5) return {0, 1, 0};
    const QVector3D world = globeOrientation.rotatedVector(QVector3D(0, 1, 0));
    // The inverse camera rotation carries the globe's north into camera space.
    const QVector3D a = camera.quaternion.conjugated().rotatedVector(world);
    NorthAxis axis;
    // atan2(x, y) measures from screen-up toward +x, so an axis along +x gives 90°.
    axis.angleDeg = std::atan2(double(a.x()), double(a.y())) * 180 / std::numbers::pi;
    // min keeps rounding from pushing the squash past 1.
    axis.squash = std::min(1.0, std::hypot(double(a.x()), double(a.y())));
    axis.toward = a.z();
    return axis;
}

std::optional<NorthDial> updateNorthIndicator(NorthIndicator& indicator, const NorthAxis& axis)
{
    const double angle = std::round(axis.angleDeg * 10) / 10;
    const double squash = std::round(axis.squash * 100) / 100;
    // The optionals start empty and never equal a value, so the first call always draws.
    if (indicator.lastAngle == angle && indicator.lastSquash == squash) return std::nullopt;
    indicator.lastAngle = angle;
    indicator.lastSquash = squash;
    NorthDial dial;
    dial.needleAngleDeg = angle;
    dial.needleScale = std::max(NEEDLE_MIN_SCALE, squash);
    dial.needleOpacity = axis.toward < 0 ? NEEDLE_AWAY_OPACITY : 1.0;
    // The ellipse opens as the needle shortens, using the unrounded squash: 0.6 gives 0.8, so the
    // radius is 7.2.
    const double open = std::sqrt(std::max(0.0, 1 - axis.squash * axis.squash));
    dial.equatorRadiusY = std::round(DIAL_RADIUS * std::max(EQUATOR_MIN_SHARE, open) * 100) / 100;
    dial.equatorAngleDeg = angle;
    return dial;
}

} // namespace interact

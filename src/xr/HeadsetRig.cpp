/*
 * Maps between room metres and scene units for the headset rig. rig.scale is scene units per room
 * metre and globeAt is the globe centre in the room: roomToScene subtracts globeAt and scales, and
 * sceneToRoom inverts it. placeRig derives the rig node's offset and the positions of the legend
 * and bars, set out from the globe toward rig.facing. putInFront sets globeAt, facing and the home
 * scale, and setScale clamps the scale.
 */
#include "xr/HeadsetRig.h"

#include "geo/DepthScale.h"

#include <algorithm>
#include <cmath>

namespace xr {

double globeRadiusMetres(const RigState& rig)
{
    // Example: at SCALE_HOME the globe's room radius is EARTH_RADIUS / SCALE_HOME.
    return geo::EARTH_RADIUS / rig.scale;
}

RigLayout placeRig(const RigState& rig, bool yearBarShown)
{
    RigLayout layout;
    layout.rigScale = rig.scale;
    layout.rigPosition = -rig.globeAt * float(rig.scale);
    const double r = globeRadiusMetres(rig);
    const double fx = std::sin(rig.facing);
    const double fz = std::cos(rig.facing);
    // The panels stand 0.6 r + 5 cm out toward the viewer and just below the globe's bottom.
    // Example: r = 0.3 m puts the legend 0.23 m out and 0.345 m below the centre.
    const double out = 0.6 * r + 0.05;
    const double down = 0.85 * r;
    const auto at = [&](double reach, double dy) {
        return rig.globeAt + QVector3D(float(fx * reach), float(dy), float(fz * reach));
    };
    layout.legendAt = at(out, -down - 0.09);
    layout.moveBarAt = at(out + 0.02, -down - 0.165);
    layout.yearBarAt = at(out + 0.03, -down - 0.005);
    layout.timeBarAt = at(out + 0.035, -down + (yearBarShown ? 0.105 : 0.01));
    return layout;
}

QVector3D roomToScene(const RigState& rig, QVector3D room)
{
    return (room - rig.globeAt) * float(rig.scale);
}

QVector3D sceneToRoom(const RigState& rig, QVector3D scene)
{
    return scene / float(rig.scale) + rig.globeAt;
}

void putInFront(RigState& rig, QVector3D head, QVector3D viewDirection)
{
    rig.scale = SCALE_HOME;
    const QVector3D dir =
        viewDirection.lengthSquared() > 0 ? viewDirection.normalized() : QVector3D(0, 0, -1);
    rig.globeAt = head + dir;
    rig.globeAt.setY(std::max(float(MIN_GLOBE_HEIGHT), rig.globeAt.y()));
    // Facing points from the globe toward the head, so placeRig's sine and cosine set the panels
    // out on the viewer's side.
    rig.facing = std::atan2(head.x() - rig.globeAt.x(), head.z() - rig.globeAt.z());
    rig.placed = true;
}

double setScale(RigState& rig, double scale)
{
    const double before = globeRadiusMetres(rig);
    rig.scale = std::clamp(scale, SCALE_MIN, SCALE_MAX);
    // Returns the change in the globe's room radius after clamping, which is 0 when the scale is
    // already at a limit.
    return globeRadiusMetres(rig) - before;
}

} // namespace xr

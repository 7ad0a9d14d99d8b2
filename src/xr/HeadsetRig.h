#pragma once
// The rig that carries the headset into scene units, and where the globe stands in the room.
//
// Room metres are the headset's floor-level space; the rig is a group whose local unit is one
// room metre, scaled so that the globe (radius 5 at the scene origin) is seen at `globeAt` with a
// radius of 5 / scale metres. The state lives for the whole run: a second session finds the globe
// where the first left it.

#include <QQuaternion>
#include <QVector3D>

namespace xr {

inline constexpr double SCALE_MIN = 6.5;  // largest globe, about 1.5 m across
inline constexpr double SCALE_MAX = 40.0; // smallest globe, a 25 cm ball
inline constexpr double SCALE_HOME = 15.0;
inline const QVector3D GLOBE_AT_START{0.0f, 1.3f, -1.0f};
inline constexpr double MIN_GLOBE_HEIGHT = 0.5; // metres above the floor

struct RigState
{
    QVector3D globeAt = GLOBE_AT_START; // globe centre in room metres
    double scale = SCALE_HOME;          // scene units per room metre
    double facing = 0;                  // the globe group's yaw, 0 = facing +z
    bool placed = false;                // laid out at least once in this run
};

// Where the rig group sits in the scene and what its children under it are placed at.
struct RigLayout
{
    QVector3D rigPosition; // scene units
    double rigScale = 1;
    QVector3D legendAt, moveBarAt, yearBarAt, timeBarAt; // room metres
};

double globeRadiusMetres(const RigState& rig);
// The rig's transform and the anchors below the globe (the year bar shown or not).
RigLayout placeRig(const RigState& rig, bool yearBarShown = false);
// A room point in scene units, and back.
QVector3D roomToScene(const RigState& rig, QVector3D room);
QVector3D sceneToRoom(const RigState& rig, QVector3D scene);
// The globe at home size one metre ahead of the head along its whole viewing direction, never
// lower than MIN_GLOBE_HEIGHT, turned to face the viewer.
void putInFront(RigState& rig, QVector3D head, QVector3D viewDirection);
// Clamps to [SCALE_MIN, SCALE_MAX]; returns how much the globe's radius grew, in metres.
double setScale(RigState& rig, double scale);

} // namespace xr

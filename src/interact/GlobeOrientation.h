#pragma once
// The globe's orientation is the view rotation. The quake group is a sibling of the globe, not a
// child, so it must carry the same orientation: every writer goes through setGlobeOrientation,
// which writes both in one step.

#include "gfx/Camera.h"
#include "gfx/Node.h"

#include <QQuaternion>

namespace interact {

struct GlobeNodes
{
    gfx::Node* globe = nullptr;
    gfx::Node* quakeGroup = nullptr;
};

QQuaternion globeOrientation(const GlobeNodes& nodes);

// The one writer of the globe orientation: normalises q and gives it to the globe and the quake group.
void setGlobeOrientation(const GlobeNodes& nodes, const QQuaternion& q);

// Turns the globe about its own polar axis (local +Y), so a tilted globe spins like the Earth.
// The auto-rotation of the frame tick and the yaw of the rotate drag.
void spinGlobe(const GlobeNodes& nodes, double radians);

// q rolled about the view axis so that north is straight up on screen; unchanged when the pole
// points almost straight at or away from the camera. globeCentre is the globe's world position.
QQuaternion levelNorth(const QQuaternion& q, const gfx::PerspectiveCamera& camera,
                       const QVector3D& globeCentre = {});

} // namespace interact

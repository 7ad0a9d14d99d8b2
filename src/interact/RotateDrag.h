#pragma once
// The rotate tool: grab the globe and turn it. The surface point under the pointer follows the
// pointer, north stays straight up, and a released drag coasts to a stop. The camera never moves;
// the globe (and with it the quake group) turns about its own centre.

#include "gfx/Camera.h"
#include "interact/GlobeOrientation.h"
#include "interact/OrbitControls.h"

namespace interact {

constexpr double ROT_DAMPING = 0.88;       // share of the velocity kept per tick after release
constexpr double KEYBOARD_IMPULSE_PX = 14; // velocity given by one arrow-key press
constexpr double ROT_STOP_VELOCITY = 0.01; // pixels per tick below which coasting ends

struct RotateDragState
{
    bool rotateDragActive = false;
    double lastX = 0; // pointer, client pixels (y grows downward)
    double lastY = 0;
    double rotVelX = 0; // the last pointer delta that moved, pixels per event
    double rotVelY = 0;

    bool coasting() const { return !rotateDragActive && (rotVelX != 0 || rotVelY != 0); }
};

// Radians per pixel that make the point under the centre of the view move exactly with the
// pointer; it shrinks as the camera nears the surface. viewHeightPx <= 0 counts as 1.
double rotateSensitivity(const gfx::PerspectiveCamera& camera, double viewHeightPx);

// Turns the globe by a pointer delta: yaw about its own polar axis, pitch about the screen's
// horizontal axis (refused when it would carry the north pole below the horizontal, keeping the
// yaw), then north levelled. Dragging right turns the facing surface right; dragging down brings
// the northern hemisphere toward the viewer.
void applyRotateDelta(const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera, double viewHeightPx,
                      double dx, double dy);

// Pointer press, move and release of the rotate tool. A drag switches the controller's input off
// while it lasts.
void beginRotateDrag(RotateDragState& drag, OrbitControls& controls, double clientX, double clientY);
void updateRotateDrag(RotateDragState& drag, const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera,
                      double viewHeightPx, double clientX, double clientY);
void endRotateDrag(RotateDragState& drag, OrbitControls& controls);

// Per tick: coasts a released drag, the velocity decaying by ROT_DAMPING each tick. Returns
// whether the globe turned.
bool updateRotateInertia(RotateDragState& drag, const GlobeNodes& nodes, const gfx::PerspectiveCamera& camera,
                         double viewHeightPx);

// An arrow key: sets the velocity the inertia then coasts with.
void applyRotateImpulse(RotateDragState& drag, double velX, double velY);

} // namespace interact

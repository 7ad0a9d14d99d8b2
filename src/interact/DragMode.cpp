/*
 * Converts drag modes to and from their names, switches the mode while entering or leaving the
 * camera tool, maps a pointer button to a gesture for the current mode, and holds the per-tick
 * controller calls. setDragMode keeps DragState and OrbitControls in step: entering pivot saves
 * the camera position and orbit target and widens the distance rails, and leaving restores the
 * target, drops queued motion, reapplies the zoom rails for morph m and hands back the saved
 * position for a fly-back.
 */
#include "interact/DragMode.h"

#include "interact/ZoomRails.h"

#include <limits>

namespace interact {

DragMode dragModeFromString(const QString& name)
{
    if (name == QLatin1String("pan")) return DragMode::Pan;
    if (name == QLatin1String("pivot")) return DragMode::Pivot;
    // Any other string, an empty one included, falls back to Rotate.
    return DragMode::Rotate;
}

QString dragModeName(DragMode mode)
{
    switch (mode) {
    case DragMode::Pan:
        return QStringLiteral("pan");
    case DragMode::Pivot:
        return QStringLiteral("pivot");
    case DragMode::Rotate:
        // Rotate leaves the switch, so an enum value outside the three cases also gets "rotate"
        // instead of running off the end without a return.
        break;
    }
    return QStringLiteral("rotate");
}

std::optional<QVector3D> setDragMode(DragState& state, OrbitControls& controls,
                                     const gfx::PerspectiveCamera& camera, double m, DragMode mode)
{
    std::optional<QVector3D> flyBack;
    // Only the transition into pivot saves the view; choosing pivot while already in it keeps the
    // first saved view instead of overwriting it with a view the tool has moved.
    if (mode == DragMode::Pivot && !state.cameraToolActive) {
        state.cameraToolActive = true;
        state.cameraToolSavedPos = camera.position;
        state.cameraToolSavedTarget = controls.target;
        controls.minDistance = CAMERA_TOOL_MIN_DISTANCE;
        controls.maxDistance = std::numeric_limits<double>::infinity();
    } else if (mode != DragMode::Pivot && state.cameraToolActive) {
        state.cameraToolActive = false;
        // A missing saved target leaves the current target in place.
        if (state.cameraToolSavedTarget) controls.target = *state.cameraToolSavedTarget;
        // flyBack is set only on leaving pivot, so a switch between rotate and pan returns an
        // empty optional.
        flyBack = state.cameraToolSavedPos;
        state.cameraToolSavedPos.reset();
        state.cameraToolSavedTarget.reset();
        // Queued orbit and pan from the tool are dropped before the rails come back, so they do
        // not keep moving the camera after the switch.
        stopOrbitMotion(controls);
        applyZoomRails(controls, camera, m);
    }
    // Stored on every call, including when the mode is unchanged.
    state.dragMode = mode;
    return flyBack;
}

Gesture gestureFor(DragMode mode, PointerButton button)
{
    switch (button) {
    case PointerButton::Secondary:
        return Gesture::Pan;
    case PointerButton::Middle:
        return Gesture::Dolly;
    case PointerButton::Primary:
    case PointerButton::OneFinger:
        if (mode == DragMode::Pan) return Gesture::Pan;
        return mode == DragMode::Pivot ? Gesture::Orbit : Gesture::RotateDrag;
    }
    // Reached only by a button value outside the enum.
    return Gesture::None;
}

void updateGrabRotateSpeed(OrbitControls& controls, DragMode mode)
{
    controls.rotateSpeed = mode == DragMode::Pivot ? PIVOT_ORBIT_SPEED : ORBIT_ROTATE_SPEED;
}

void updateOrbitControls(OrbitControls& controls, gfx::PerspectiveCamera& camera, bool rotateDragActive,
                         bool headsetActive)
{
    if (rotateDragActive || headsetActive) return;
    orbitControlsUpdate(controls, camera);
}

} // namespace interact

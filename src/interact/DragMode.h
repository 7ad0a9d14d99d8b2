#pragma once
// What the primary button and a one-finger drag do (rotate the globe, pan, or orbit the camera
// round a pivot), the camera tool that the pivot mode selects, and the per-tick controller calls.

#include "gfx/Camera.h"
#include "interact/OrbitControls.h"

#include <QString>
#include <QVector3D>
#include <optional>

namespace interact {

constexpr double PIVOT_ORBIT_SPEED = 0.55; // one view height swings the camera about 198°
// Rails while the camera tool is active, so flights down to a surface point are not clamped.
constexpr double CAMERA_TOOL_MIN_DISTANCE = 0.01;

enum class DragMode { Rotate, Pan, Pivot };

// "pan" and "pivot"; anything else is rotate.
DragMode dragModeFromString(const QString& name);
QString dragModeName(DragMode mode);

struct DragState
{
    DragMode dragMode = DragMode::Rotate;
    bool cameraToolActive = false;
    std::optional<QVector3D> cameraToolSavedPos; // the view to return to on leaving the tool
    std::optional<QVector3D> cameraToolSavedTarget;
};

// The toolbox buttons toolRotate, toolMove, toolPivot and the aftershock view. m is the eased
// morph (for restoring the rails). Entering pivot saves the view and relaxes the rails. Leaving it
// sets the orbit target back to the saved one and restores the rails; the return value is the
// saved camera position, to fly back to with a camera flight.
std::optional<QVector3D> setDragMode(DragState& state, OrbitControls& controls,
                                     const gfx::PerspectiveCamera& camera, double m, DragMode mode);

enum class PointerButton { Primary, Secondary, Middle, OneFinger };
enum class Gesture { None, RotateDrag, Orbit, Pan, Dolly };

// The pointer dispatch: the secondary button pans in every mode, the middle button dollies,
// the primary button and one finger rotate the globe, pan, or orbit by mode.
Gesture gestureFor(DragMode mode, PointerButton button);

// Per tick: the controller's rotate speed for the mode (its orbit is used only by the camera tool).
void updateGrabRotateSpeed(OrbitControls& controls, DragMode mode);

// Per tick, last of the camera work: the controller's update, except while a rotate drag or a
// headset session is running (the update re-aims the camera and would fight them).
void updateOrbitControls(OrbitControls& controls, gfx::PerspectiveCamera& camera, bool rotateDragActive,
                         bool headsetActive);

} // namespace interact

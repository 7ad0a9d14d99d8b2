/*
 * Turns pointer, wheel and toolbar input on the scene into camera gestures and App commands. On a
 * press, pressed picks a gesture from the current drag mode and the button and stores it in
 * m_active. Each move then sends its delta from m_lastX/m_lastY to that gesture, and updates hover
 * picking too. A release applies its own point as a last move, then ends the gesture. tool and
 * wheel go straight to App or to the orbit controls without touching m_active.
 */
#include "app/SceneInput.h"

#include "app/App.h"
#include "interact/DragMode.h"
#include "interact/RotateDrag.h"
#include "render/Picking.h"

#include <QQuickWindow>

namespace app {

namespace {

// Only the right and middle buttons get roles of their own; the left button and any other code
// count as Primary.
interact::PointerButton pointerButton(int button)
{
    switch (button) {
    case Qt::RightButton:
        return interact::PointerButton::Secondary;
    case Qt::MiddleButton:
        return interact::PointerButton::Middle;
    default:
        return interact::PointerButton::Primary;
    }
}

} // namespace

void SceneInput::pressed(double x, double y, int button)
{
    App::Camera& c = m_app.cameraState();
    // With the controls off a press starts no gesture; the released handler still clears m_active
    // afterwards.
    if (!c.controls.enabled) return;
    // The press point is the origin of the first move's delta.
    m_lastX = x;
    m_lastY = y;
    // Only RotateDrag needs state set up at press time; the other gestures work from the per-move
    // deltas alone.
    switch (interact::gestureFor(c.dragState.dragMode, pointerButton(button))) {
    case interact::Gesture::RotateDrag:
        interact::beginRotateDrag(c.rotateDrag, c.controls, x, y);
        m_active = Active::RotateDrag;
        break;
    case interact::Gesture::Orbit:
        m_active = Active::Orbit;
        break;
    case interact::Gesture::Pan:
        m_active = Active::Pan;
        break;
    case interact::Gesture::Dolly:
        m_active = Active::Dolly;
        break;
    case interact::Gesture::None:
        m_active = Active::None;
        break;
    }
}

void SceneInput::moved(double x, double y)
{
    App::Camera& c = m_app.cameraState();
    // Deltas are taken from the previous event, not from the press: press at (100, 50), move to
    // (110, 45) gives dx 10, dy −5.
    const double dx = x - m_lastX;
    const double dy = y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    const double height = m_app.viewHeight();
    // Hover and the tooltip follow the pointer on every move, whether or not a gesture is active.
    render::onMouseMove(m_app.hover(), QPointF(x, y), QRectF(0, 0, m_app.window()->width(), height),
                        &m_app.tooltip());
    gfx::PerspectiveCamera& camera = m_app.sceneObjects().camera;
    switch (m_active) {
    case Active::RotateDrag:
        // RotateDrag works from the absolute pointer position; the other gestures use deltas.
        interact::updateRotateDrag(c.rotateDrag, m_app.globeNodes(), camera, height, x, y);
        break;
    case Active::Orbit:
        interact::orbitControlsRotate(c.controls, dx, dy, height);
        break;
    case Active::Pan:
        interact::orbitControlsPan(c.controls, camera, dx, dy, height);
        break;
    case Active::Dolly:
        // A dolly drag reads only the vertical delta.
        interact::orbitControlsDollyDrag(c.controls, dy);
        break;
    case Active::None:
        break;
    }
}

void SceneInput::released(double x, double y, int)
{
    // The release point counts as a final move, so the last stretch of the drag is not lost before
    // the gesture ends.
    moved(x, y);
    // Only RotateDrag was begun at press time, so only it needs an end call.
    if (m_active == Active::RotateDrag) interact::endRotateDrag(m_app.cameraState().rotateDrag, m_app.cameraState().controls);
    m_active = Active::None;
}

QString SceneInput::dragMode() const
{
    return interact::dragModeName(m_app.cameraState().dragState.dragMode);
}

void SceneInput::tool(const QString& name)
{
    if (name == u"toolZoomIn") {
        m_app.stepZoom(-1);
    } else if (name == u"toolZoomOut") {
        m_app.stepZoom(+1);
    } else if (name == u"toolNorth") {
        m_app.levelNorth();
    } else if (name == u"toolFlat" || name == u"toolGlobe") {
        // One call serves both names: true selects the flat projection, false the globe.
        m_app.setProjectionMode(name == u"toolFlat");
    } else if (name == u"toolRotate" || name == u"toolMove" || name == u"toolPivot") {
        const interact::DragMode mode = name == u"toolRotate" ? interact::DragMode::Rotate
                                        : name == u"toolMove" ? interact::DragMode::Pan
                                                              : interact::DragMode::Pivot;
        m_app.setDragMode(mode);
        // Names that match no branch change nothing and emit nothing.
        emit dragModeChanged();
    }
}

void SceneInput::left()
{
    render::onMouseLeave(m_app.hover(), &m_app.tooltip());
}

void SceneInput::wheel(double angleDeltaY)
{
    App::Camera& c = m_app.cameraState();
    if (!c.controls.enabled) return;
    // Qt reports wheel angles in eighths of a degree, 120 per usual notch, so a delta of 240
    // becomes 2.0 steps.
    interact::orbitControlsWheel(c.controls, angleDeltaY / 120.0);
}

} // namespace app

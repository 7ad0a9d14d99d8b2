#include "app/view/SceneInput.h"

#include "app/view/ViewControl.h"
#include "interact/DragMode.h"
#include "interact/RotateDrag.h"

namespace app {

namespace {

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
    ViewControl::Camera& c = m_view.camera();
    if (!c.controls.enabled) return;
    m_lastX = x;
    m_lastY = y;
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
    ViewControl::Camera& c = m_view.camera();
    const double dx = x - m_lastX;
    const double dy = y - m_lastY;
    m_lastX = x;
    m_lastY = y;
    const double height = m_view.viewHeight();
    emit pointerMoved(x, y);
    gfx::PerspectiveCamera& camera = m_view.sceneCamera();
    switch (m_active) {
    case Active::RotateDrag:
        interact::updateRotateDrag(c.rotateDrag, m_view.globeNodes(), camera, height, x, y);
        break;
    case Active::Orbit:
        interact::orbitControlsRotate(c.controls, dx, dy, height);
        break;
    case Active::Pan:
        interact::orbitControlsPan(c.controls, camera, dx, dy, height);
        break;
    case Active::Dolly:
        interact::orbitControlsDollyDrag(c.controls, dy);
        break;
    case Active::None:
        break;
    }
}

void SceneInput::released(double x, double y, int)
{
    moved(x, y);
    if (m_active == Active::RotateDrag)
        interact::endRotateDrag(m_view.camera().rotateDrag, m_view.camera().controls);
    m_active = Active::None;
}

QString SceneInput::dragMode() const
{
    return interact::dragModeName(m_view.camera().dragState.dragMode);
}

void SceneInput::tool(const QString& name)
{
    if (name == u"toolZoomIn") {
        m_view.stepZoom(-1);
    } else if (name == u"toolZoomOut") {
        m_view.stepZoom(+1);
    } else if (name == u"toolNorth") {
        m_view.levelNorth();
    } else if (name == u"toolFlat" || name == u"toolGlobe") {
        m_view.setProjectionMode(name == u"toolFlat");
    } else if (name == u"toolRotate" || name == u"toolMove" || name == u"toolPivot") {
        const interact::DragMode mode = name == u"toolRotate" ? interact::DragMode::Rotate
                                        : name == u"toolMove" ? interact::DragMode::Pan
                                                              : interact::DragMode::Pivot;
        m_view.setDragMode(mode);
        emit dragModeChanged();
    }
}

void SceneInput::left()
{
    emit pointerLeft();
}

void SceneInput::wheel(double angleDeltaY)
{
    ViewControl::Camera& c = m_view.camera();
    if (!c.controls.enabled) return;
    interact::orbitControlsWheel(c.controls, angleDeltaY / 120.0);
}

} // namespace app

/*
 * Turns raw mouse, wheel and touch reports from QML into camera gestures. A press or first finger
 * picks a gesture from the drag mode and button in beginGesture. Motion feeds moveGesture with
 * deltas measured from m_lastX and m_lastY, and a release or lift calls endGesture. Two click
 * candidates are tracked apart: m_clickDown for picking with the left mouse button, and
 * m_pivotDown for the camera tool. A successful pick always keeps the camera tool from acting.
 * Touch compares each report with the previous state in m_fingers to find the transition, and two
 * fingers drive pinch and pan directly.
 */
#include "app/view/SceneInput.h"

#include "app/view/ViewControl.h"
#include "interact/DragMode.h"
#include "interact/RotateDrag.h"

#include <QDateTime>
#include <QLineF>

namespace app {

namespace {

// Any button other than right or middle maps to primary, including the left button and unknown
// values.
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

// Wall-clock milliseconds, used to stamp touch starts and ends for tap detection.
qint64 touchClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void SceneInput::setPickHandlers(std::function<bool(QPointF)> click, std::function<bool(QPointF)> tap)
{
    m_click = std::move(click);
    m_tap = std::move(tap);
}

void SceneInput::beginGesture(QPointF at, bool finger, int button)
{
    // A press takes the camera back from a flight, which stops where it is.
    m_view.interruptFlights();
    ViewControl::Camera& c = m_view.camera();
    // The press position becomes the base for deltas, so the first move is measured from here.
    m_lastX = at.x();
    m_lastY = at.y();
    const interact::PointerButton kind = finger ? interact::PointerButton::OneFinger : pointerButton(button);
    const bool primary =
        kind == interact::PointerButton::Primary || kind == interact::PointerButton::OneFinger;
    // Cleared on every press so a candidate never carries over from an earlier gesture. Only a
    // primary press or one finger in pivot mode sets a new one.
    m_pivotDown.reset();
    if (primary && c.dragState.dragMode == interact::DragMode::Pivot) m_pivotDown = at;
    // The gesture depends on both the drag mode and the button. Only the rotate drag needs setup
    // here; the controller gestures need just m_active.
    switch (interact::gestureFor(c.dragState.dragMode, kind)) {
    case interact::Gesture::RotateDrag:
        interact::beginRotateDrag(c.rotateDrag, c.controls, at.x(), at.y());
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

void SceneInput::moveGesture(QPointF to)
{
    ViewControl::Camera& c = m_view.camera();
    // The base is updated even with no active gesture, so the next gesture's deltas stay small.
    // Example: a move from (100,50) to (110,45) gives dx 10 and dy -5.
    const double dx = to.x() - m_lastX;
    const double dy = to.y() - m_lastY;
    m_lastX = to.x();
    m_lastY = to.y();
    const double height = m_view.viewHeight();
    gfx::PerspectiveCamera& camera = m_view.sceneCamera();
    switch (m_active) {
    case Active::RotateDrag:
        interact::updateRotateDrag(c.rotateDrag, m_view.globeNodes(), camera, height, to.x(), to.y());
        break;
    case Active::Orbit:
        // Orbit, pan and dolly do nothing while the controls are disabled, but the deltas are
        // still used up.
        if (c.controls.enabled) interact::orbitControlsRotate(c.controls, dx, dy, height);
        break;
    case Active::Pan:
        if (c.controls.enabled) interact::orbitControlsPan(c.controls, camera, dx, dy, height);
        break;
    case Active::Dolly:
        if (c.controls.enabled) interact::orbitControlsDollyDrag(c.controls, dy);
        break;
    // Two-finger motion goes through twoFingerMove from touchUpdate, so it is ignored here.
    case Active::TwoFinger:
    case Active::None:
        break;
    }
}

void SceneInput::endGesture()
{
    // Only the rotate drag needs an explicit end, which hands its state back to the controls.
    if (m_active == Active::RotateDrag)
        interact::endRotateDrag(m_view.camera().rotateDrag, m_view.camera().controls);
    m_active = Active::None;
}

void SceneInput::cameraToolClick(QPointF up)
{
    // The candidate is used up on every call, so one press can trigger the camera tool at most
    // once.
    const std::optional<QPointF> down = m_pivotDown;
    m_pivotDown.reset();
    // The tool acts only when the press was in pivot mode, the mode is still pivot at release, and
    // the pointer moved little enough for isClick.
    if (!down || m_view.camera().dragState.dragMode != interact::DragMode::Pivot ||
        !interact::isClick(*down, up))
        return;
    const std::optional<QVector3D> hit = m_view.globeHitAt(up);
    // A click that misses the globe does nothing.
    if (!hit) return;
    std::optional<double> keep;
    // When keeping distance is on, the present camera-to-target distance goes to the flight;
    // otherwise no distance is passed.
    if (m_pivotKeepsDistance)
        keep = double((m_view.sceneCamera().position - m_view.camera().controls.target).length());
    m_view.flyToGlobePoint(*hit, keep);
}

void SceneInput::pressed(double x, double y, int button)
{
    m_clickDown.reset();
    // Only the left button can start a pick click; any other press clears the candidate.
    if (button == Qt::LeftButton) m_clickDown = QPointF(x, y);
    beginGesture(QPointF(x, y), false, button);
}

void SceneInput::moved(double x, double y)
{
    // While a finger is on the view, Qt Quick hands the finger's place to the hover-enabled mouse
    // area as if it were the mouse, once per frame that changed any item. That is no pointer
    // hovering: a finger held on a marker would raise its hover tooltip, which then stays after the
    // lift under a pointer that is not there. The touch path moves the view itself.
    if (m_fingers[0].down || m_fingers[1].down) return;
    emit pointerMoved(x, y);
    moveGesture(QPointF(x, y));
}

void SceneInput::released(double x, double y, int button)
{
    const QPointF up(x, y);
    // The release point is fed as a last move so the gesture ends exactly where the button came
    // up. moved skips this while a finger is down.
    moved(x, y);
    const std::optional<QPointF> down = m_clickDown;
    m_clickDown.reset();
    // m_click is called last in the && chain, so the pick handler runs only for a left-button
    // press and release that isClick accepts.
    if (down && button == Qt::LeftButton && interact::isClick(*down, up) && m_click && m_click(up)) {
        // A quake was picked: its box opens where it is; the camera tool keeps still.
        m_pivotDown.reset();
        endGesture();
        return;
    }
    if (button == Qt::LeftButton) cameraToolClick(up);
    endGesture();
}

void SceneInput::touchUpdate(bool down1, double x1, double y1, bool down2, double x2, double y2)
{
    const Finger now[2] = {{down1, QPointF(x1, y1)}, {down2, QPointF(x2, y2)}};
    // The finger counts before and after this report pick one branch below. For example, before 1
    // and after 2 hands a one-finger drag over to pinch.
    const int before = int(m_fingers[0].down) + int(m_fingers[1].down);
    const int after = int(down1) + int(down2);
    const qint64 clock = touchClockMs();

    if (before == 0 && after > 0) {
        // When only the second slot is down, its position is where the gesture starts.
        const QPointF at = down1 ? now[0].pos : now[1].pos;
        interact::onTouchStart(m_taps, after, at, clock);
        // A touch drops any pending mouse click candidate.
        m_clickDown.reset();
        if (after == 1) {
            beginGesture(at, true, Qt::LeftButton);
        } else {
            // Two fingers landing in one report skip beginGesture, so flights are interrupted here
            // instead.
            m_view.interruptFlights();
            m_active = Active::TwoFinger;
        }
    } else if (before == 1 && after == 2) {
        // A second finger hands the gesture to pinch-zoom and two-finger pan: a running rotate
        // drag ends without coasting, and the gesture can no longer be a tap.
        interact::onTouchStart(m_taps, after, now[0].pos, clock);
        // Ending the drag and then zeroing its velocities stops any coasting.
        if (m_active == Active::RotateDrag) {
            ViewControl::Camera& c = m_view.camera();
            interact::endRotateDrag(c.rotateDrag, c.controls);
            c.rotateDrag.rotVelX = 0;
            c.rotateDrag.rotVelY = 0;
        }
        m_pivotDown.reset();
        m_active = Active::TwoFinger;
    } else if (before == 2 && after == 1) {
        // The finger left on the view carries on as a one-finger drag from where it is.
        m_active = Active::None;
        // The remaining finger's position becomes the new delta base, so the view does not jump
        // from the old finger's place.
        beginGesture(down1 ? now[0].pos : now[1].pos, true, Qt::LeftButton);
        // Cleared after beginGesture, which may set it in pivot mode, so the rest of a two-finger
        // gesture never triggers the camera tool.
        m_pivotDown.reset();
    } else if (after == 0 && before > 0) {
        // The number of fingers that were down goes to onTouchEnd together with the lift point and
        // time.
        const int lifted = before;
        // Where the (last) finger left the glass.
        const QPointF liftAt = m_fingers[0].down ? now[0].pos : now[1].pos;
        // A last move to the lift point, except after a two-finger gesture, where moveGesture
        // would do nothing anyway.
        if (m_active != Active::TwoFinger) moveGesture(liftAt);
        const std::optional<QPointF> tap = interact::onTouchEnd(m_taps, lifted, liftAt, clock);
        // A tap first goes to the pick handler. It reaches the camera tool only when there is no
        // handler or the handler picked nothing.
        if (tap && !(m_tap && m_tap(*tap))) cameraToolClick(*tap);
        // Cleared whether or not a tap happened, so no candidate survives the lift.
        m_pivotDown.reset();
        endGesture();
    } else if (after == 1 && before == 1) {
        moveGesture(down1 ? now[0].pos : now[1].pos);
    } else if (after == 2 && before == 2) {
        twoFingerMove(now[0], now[1]);
    }
    // On entering two fingers, the span and midpoint become the baseline, so the first
    // twoFingerMove sees no change.
    if (after == 2 && !(before == 2)) {
        m_pinchSpan = QLineF(now[0].pos, now[1].pos).length();
        m_pinchMid = (now[0].pos + now[1].pos) / 2;
    }
    m_fingers[0] = now[0];
    m_fingers[1] = now[1];
}

void SceneInput::twoFingerMove(const Finger& a, const Finger& b)
{
    ViewControl::Camera& c = m_view.camera();
    // Fingers at (0,0) and (30,40) give a span of 50 and a midpoint of (15,20).
    const double span = QLineF(a.pos, b.pos).length();
    const QPointF mid = (a.pos + b.pos) / 2;
    if (c.controls.enabled) {
        // Pinch compares the previous span with the present one; pan follows how far the midpoint
        // moved.
        interact::orbitControlsPinch(c.controls, m_pinchSpan, span);
        const QPointF d = mid - m_pinchMid;
        interact::orbitControlsPan(c.controls, m_view.sceneCamera(), d.x(), d.y(), m_view.viewHeight());
    }
    // Baselines are updated even while the controls are disabled, so enabling them later does not
    // cause a jump.
    m_pinchSpan = span;
    m_pinchMid = mid;
}

QString SceneInput::dragMode() const
{
    return interact::dragModeName(m_view.camera().dragState.dragMode);
}

void SceneInput::tool(const QString& name)
{
    if (name == u"toolZoomIn") {
        // A negative step zooms in and a positive one zooms out, as stepZoom's level arithmetic
        // expects.
        m_view.stepZoom(-1);
    } else if (name == u"toolZoomOut") {
        m_view.stepZoom(+1);
    } else if (name == u"toolNorth") {
        m_view.orientNorthUp();
    } else if (name == u"toolFlat" || name == u"toolGlobe") {
        // The two buttons share one call; flat is true only for toolFlat.
        m_view.setProjectionMode(name == u"toolFlat");
    } else if (name == u"toolRotate" || name == u"toolMove" || name == u"toolPivot") {
        // Rotate maps to Rotate, Move to Pan and Pivot to Pivot. Any name not listed is ignored.
        const interact::DragMode mode = name == u"toolRotate" ? interact::DragMode::Rotate
                                        : name == u"toolMove" ? interact::DragMode::Pan
                                                              : interact::DragMode::Pivot;
        setDragMode(mode);
    }
}

void SceneInput::setDragMode(interact::DragMode mode)
{
    m_view.setDragMode(mode);
    // Emitted on every call, even when the mode did not change.
    emit dragModeChanged();
}

void SceneInput::left()
{
    emit pointerLeft();
}

void SceneInput::wheel(double angleDeltaY)
{
    ViewControl::Camera& c = m_view.camera();
    if (!c.controls.enabled) return;
    // The wheel delta is turned into notches at 120 per notch; for example, -240 becomes -2.
    interact::orbitControlsWheel(c.controls, angleDeltaY / 120.0);
}

} // namespace app

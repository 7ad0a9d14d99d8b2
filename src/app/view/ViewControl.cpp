/*
 * Holds the camera state and the flights that move the World's scene camera and globe. Commands
 * start camera or globe flights: zoom steps, north-up, the projection switch, and flights to a
 * point, an area or a flat-map reveal. updateFlight, updateDrag, updateOrbit, spin and
 * updateNorthIndicator are per-tick steps that move them on. Event filters on the window and its
 * root item wake the tick on input, handle resizes and send keys that no control took to
 * handleKey. The panels' view shift sets the projection's vertical offset, gliding there only on
 * the first measured layout. init dereferences the window, so it needs one.
 */
#include "app/view/ViewControl.h"

#include "app/World.h"
#include "geo/DepthScale.h"
#include "geo/FlatMorph.h"
#include "interact/Keyboard.h"
#include "interact/Projection.h"
#include "interact/ViewLayout.h"
#include "interact/ZoomRails.h"
#include "ui/CompassModel.h"
#include "ui/Shell.h"
#include "ui/ViewLayoutModel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVector2D>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

// How long the view takes to glide to the layout the panels first report.
constexpr double SHIFT_EASE_S = 0.35;

} // namespace

ViewControl::ViewControl(World& world, QObject* parent)
    : QObject(parent), m_world(world), m_compass(new ui::CompassModel(this)),
      m_layout(new ui::ViewLayoutModel(this))
{
    // Each change in the panels' view shift re-applies the vertical offset.
    connect(m_layout, &ui::ViewLayoutModel::viewShiftChanged, this, [this] { applyViewShift(); });
}

void ViewControl::init()
{
    // The orbit target starts at the origin.
    m_camera.controls.target = {};
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    // A phone-sized portrait window starts closer, so the globe fills its width.
    if (m_world.window && interact::isNarrowWindow(m_world.window->width()))
        camera.position = interact::fitCameraMobile(m_world.window->size(), camera.fov);
    // The zoom rails are applied to the starting camera at morph 0, the value that flyToArea's
    // test treats as the globe side.
    interact::applyZoomRails(m_camera.controls, camera, 0);
    // Input anywhere in the window keeps it drawing for a while.
    m_world.window->installEventFilter(this);
    // The globe's shortcuts see a key only after the focused control and its parents passed it
    // on: a key that climbs to the root item is one no control wanted.
    m_world.window->contentItem()->installEventFilter(this);
}

std::function<void(double, std::optional<double>)> ViewControl::railsHook()
{
    // The returned hook refers to this object's controls and to the scene camera.
    return interact::morphRailsHook(m_camera.controls, m_world.scene.camera);
}

gfx::PerspectiveCamera& ViewControl::sceneCamera()
{
    return m_world.scene.camera;
}

interact::GlobeNodes ViewControl::globeNodes() const
{
    return {m_world.scene.globe.get(), m_world.scene.quakeGroup.get()};
}

double ViewControl::viewHeight() const
{
    // Without a window this falls back to 1, so callers that divide by the height never divide by
    // zero.
    return m_world.window ? double(m_world.window->height()) : 1.0;
}

void ViewControl::setProjectionMode(bool flat)
{
    // switchProjection can decline; then no signal is sent and no redraw is requested.
    if (!interact::switchProjection(m_world.morph, flat, m_camera.controls, m_world.scene.camera,
                                    globeNodes(), m_camera.globeFlight, m_world.reducedMotion))
        return;
    emit projectionChanged(flat);
    m_world.requestRedraw();
}

void ViewControl::stepZoom(int delta)
{
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    interact::OrbitControls& controls = m_camera.controls;
    // The level is clamped to [1, CAMERA_ZOOM_LEVELS]. A zoom-in already at level 1 stays at 1 but
    // still flies to that level's distance.
    const int level = std::clamp(interact::currentZoomLevel(controls, camera, m_world.easedMorph()) + delta,
                                 1, interact::CAMERA_ZOOM_LEVELS);
    QVector3D direction = camera.position - controls.target;
    // A camera sitting on its target has no direction, so +Z is used rather than normalizing a
    // zero vector.
    direction = direction.lengthSquared() < 1e-12f ? QVector3D(0, 0, 1) : direction.normalized();
    // The target is fixed for this flight; only the distance along the old direction changes.
    const QVector3D target = controls.target;
    // The level's distance is read every tick: a resize during the flight changes it.
    interact::beginCameraFlight(
        m_camera.cameraFlight, controls, camera, [target] { return target; },
        [this, direction, level](const QVector3D& to) {
            return to + direction * float(interact::distanceForZoomLevel(level, m_world.scene.camera,
                                                                         m_world.easedMorph()));
        },
        m_world.reducedMotion);
    m_world.requestRedraw();
}

void ViewControl::orientNorthUp()
{
    const QQuaternion from = interact::globeOrientation(globeNodes());
    interact::startGlobeFlight(m_camera.globeFlight, from, interact::northUpOrientation(from),
                               m_world.reducedMotion);
    m_world.requestRedraw();
}

void ViewControl::startFocusFlight(double lat, double lon)
{
    const QQuaternion from = interact::globeOrientation(globeNodes());
    interact::startGlobeFlight(m_camera.globeFlight, from,
                               interact::focusOrientation(from, lat, lon, m_world.scene.camera),
                               m_world.reducedMotion);
    m_world.requestRedraw();
}

void ViewControl::flyToGlobePoint(const QVector3D& worldPoint, std::optional<double> keepDist)
{
    // Anchored on the globe, so a turning globe carries the destination along.
    const QVector3D local = interact::globeOrientation(globeNodes()).conjugated().rotatedVector(worldPoint);
    interact::beginCameraFlight(
        m_camera.cameraFlight, m_camera.controls, m_world.scene.camera,
        [this, local] { return interact::globeOrientation(globeNodes()).rotatedVector(local); },
        [this, keepDist, start = m_world.scene.camera.position,
         startTarget = m_camera.controls.target](const QVector3D& to) {
            gfx::PerspectiveCamera from = m_world.scene.camera;
            from.position = start;
            return interact::cameraToolPosition(to, from, startTarget, keepDist);
        },
        m_world.reducedMotion);
    m_world.requestRedraw();
}

void ViewControl::revealOnFlatMap(const QVector3D& worldPoint)
{
    const QQuickWindow* window = m_world.window;
    if (!window) return;
    const QSizeF size(window->width(), window->height());
    const std::optional<QVector3D> shift =
        interact::panFlatMapToReveal(m_world.scene.camera, worldPoint, m_layout->freeViewRect(), size);
    // With no shift there is nothing to do.
    if (!shift) return;
    const QVector3D target = m_camera.controls.target + *shift;
    // The camera keeps its offset from the target, so the map slides without changing the zoom.
    const QVector3D offset = m_world.scene.camera.position - m_camera.controls.target;
    interact::beginCameraFlight(
        m_camera.cameraFlight, m_camera.controls, m_world.scene.camera, [target] { return target; },
        [offset](const QVector3D& to) { return to + offset; }, m_world.reducedMotion);
    m_world.requestRedraw();
}

std::optional<QVector3D> ViewControl::globeHitAt(QPointF windowPos) const
{
    const QQuickWindow* window = m_world.window;
    // A zero-sized window would make the division below meaningless.
    if (!window || window->width() <= 0 || window->height() <= 0) return std::nullopt;
    // Converts window pixels to normalized device coordinates, with y flipped so +1 is the top.
    // Width 800 and x 600 give 0.5; height 600 and y 150 give 0.5.
    const QVector2D ndc(float(windowPos.x() / window->width() * 2 - 1),
                        float(1 - windowPos.y() / window->height() * 2));
    return interact::getGlobeHit(m_world.scene.camera, interact::globeOrientation(globeNodes()),
                                 m_world.morph.flatMorph, ndc);
}

void ViewControl::interruptFlights()
{
    // The camera flight is cancelled through its helper and the globe flight is simply stopped.
    interact::cancelCameraFlight(m_camera.cameraFlight, m_camera.controls);
    m_camera.globeFlight.running = false;
}

void ViewControl::setDragMode(interact::DragMode mode)
{
    // setDragMode returns a position only when a saved view should be restored; otherwise nothing
    // flies.
    if (auto back = interact::setDragMode(m_camera.dragState, m_camera.controls, m_world.scene.camera,
                                          m_world.easedMorph(), mode)) {
        // Back to the view saved on entering the camera tool; the target stays at the saved one.
        const QVector3D target = m_camera.controls.target;
        const QVector3D position = *back;
        interact::beginCameraFlight(
            m_camera.cameraFlight, m_camera.controls, m_world.scene.camera, [target] { return target; },
            [position](const QVector3D&) { return position; }, m_world.reducedMotion);
    }
    m_world.requestRedraw();
}

void ViewControl::spin()
{
    // The effective speed depends on the morph; zero or less means no spin, and any spin is scaled
    // by 0.01 per call.
    const double speed = geo::effectiveRotationSpeed(m_camera.userRotationSpeed, m_world.easedMorph());
    if (speed > 0) interact::spinGlobe(globeNodes(), speed * 0.01);
}

void ViewControl::updateFlight(double deltaS)
{
    interact::updateCameraFlight(m_camera.cameraFlight, m_camera.controls, m_world.scene.camera, deltaS);
    interact::updateGlobeFlight(m_camera.globeFlight, globeNodes(), deltaS);
    // The offset glide moves on in the same tick as the flights.
    updateShiftEase(deltaS);
}

void ViewControl::updateNorthIndicator()
{
    const interact::NorthAxis axis = interact::northAxis(interact::globeOrientation(globeNodes()),
                                                         m_world.scene.camera, m_world.morph.flatMorph);
    // The compass is published only when updateNorthIndicator returns a new dial.
    if (auto dial = interact::updateNorthIndicator(m_camera.north, axis)) m_compass->publish(*dial);
}

void ViewControl::updateDrag()
{
    interact::updateRotateInertia(m_camera.rotateDrag, globeNodes(), m_world.scene.camera, viewHeight());
    interact::updateGrabRotateSpeed(m_camera.controls, m_camera.dragState.dragMode);
}

void ViewControl::updateOrbit()
{
    // The orbit step is told whether a rotate drag is running and whether the headset view is
    // active.
    interact::updateOrbitControls(m_camera.controls, m_world.scene.camera,
                                  m_camera.rotateDrag.rotateDragActive, m_world.inXr);
}

void ViewControl::onResized()
{
    const QQuickWindow* window = m_world.window;
    // A zero height would make the aspect ratio divide by zero.
    if (!window || window->height() <= 0) return;
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    camera.aspect = float(window->width()) / float(window->height());
    camera.updateProjection();
    // The maximum zoom rail depends on the camera's aspect, so it is recomputed after the change.
    interact::applyMaxZoomRail(m_camera.controls, camera, m_world.easedMorph());
    // The offset is derived from the window height, so it is applied again.
    applyViewShift();
}

void ViewControl::applyViewShift()
{
    const QQuickWindow* window = m_world.window;
    if (!window) return;
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    const float offset = interact::viewOffsetForShift(m_layout->viewShift(), window->height());
    // True only on the first call after the layout has been measured; m_layoutSeen keeps it from
    // being true again.
    const bool firstLayout = !m_layoutSeen && m_layout->measured();
    if (firstLayout) m_layoutSeen = true;
    // The glide is used only when the offset differs, the window is exposed and reduced motion is
    // off; otherwise the offset is set at once below.
    if (firstLayout && offset != camera.viewOffsetY && window->isExposed() && !m_world.reducedMotion) {
        // A globe already on screen glides; the flight step moves it from here.
        m_shiftEase = {true, camera.viewOffsetY, 0.0};
        m_world.requestRedraw();
        return;
    }
    // While the glide runs, updateShiftEase reads the newest shift, so nothing is set here.
    if (m_shiftEase.running) return; // the glide heads for the new offset
    if (offset == camera.viewOffsetY) return;
    camera.viewOffsetY = offset;
    camera.updateProjection();
    m_world.requestRedraw();
}

void ViewControl::updateShiftEase(double deltaS)
{
    if (!m_shiftEase.running || !m_world.window) return;
    m_shiftEase.elapsedS += deltaS;
    // Progress runs from 0 to 1. For example, 0.175 s elapsed out of 0.35 gives t = 0.5, which
    // easeMorph then shapes.
    const double t = std::min(1.0, m_shiftEase.elapsedS / SHIFT_EASE_S);
    const double eased = geo::easeMorph(t);
    const float target = interact::viewOffsetForShift(m_layout->viewShift(), m_world.window->height());
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    // At the end the exact target is used, so interpolation never leaves a small remainder.
    camera.viewOffsetY = t >= 1 ? target : float(m_shiftEase.from + (target - m_shiftEase.from) * eased);
    camera.updateProjection();
    if (t >= 1) m_shiftEase.running = false;
    m_world.requestRedraw();
}

bool ViewControl::handleKey(QKeyEvent* event)
{
    // Keys typed into a control stay with the control; a focused button keeps Space and Enter.
    QQuickItem* focus = m_world.window->activeFocusItem();
    // Focus on the root content item counts as no focus.
    const bool focused = focus && focus != m_world.window->contentItem();
    interact::KeyContext context;
    // Matched by Qt Quick class name through QObject::inherits, so subclasses count too.
    context.focusOnInputControl =
        focused && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit") ||
                    focus->inherits("QQuickSlider") || focus->inherits("QQuickRangeSlider") ||
                    focus->inherits("QQuickComboBox") || focus->inherits("QQuickCheckBox") ||
                    focus->inherits("QQuickRadioButton") || focus->inherits("QQuickSwitch"));
    context.focusOnButtonOrLink =
        focused && !context.focusOnInputControl && focus->inherits("QQuickAbstractButton");
    context.focusInListBox = focused && focus->inherits("QQuickListView");
    context.flatMode = m_world.morph.flatMode;
    context.modalOpen = m_modalOpen;
    context.tourActive = m_tourActive;
    context.headsetActive = m_world.inXr;
    // keyCommand maps the key to an action and uses the context to decline keys in the situations
    // it covers.
    const interact::KeyCommand command = interact::keyCommand(event->key(), event->modifiers(), context);
    switch (command.action) {
    case interact::KeyAction::RotateImpulse:
        interact::applyRotateImpulse(m_camera.rotateDrag, command.velX, command.velY);
        return true;
    case interact::KeyAction::ZoomIn:
        stepZoom(-1);
        return true;
    case interact::KeyAction::ZoomOut:
        stepZoom(+1);
        return true;
    case interact::KeyAction::ToggleProjection:
        setProjectionMode(!m_world.morph.flatMode);
        return true;
    case interact::KeyAction::PlayForward:
        emit playKeyPressed();
        return true;
    case interact::KeyAction::OpenSearch:
        emit searchKeyPressed();
        return true;
    case interact::KeyAction::None:
        // None returns false, so the event carries on to other handlers.
        return false;
    }
    // Reached only for an action value that no case covers.
    return false;
}

bool ViewControl::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own events wake the tick; the root item's are the keys no control took.
    if (watched == m_world.window) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            // Any pointer, wheel, key or touch-start event wakes the frame, stamped with the
            // present time.
            wakeForInput(m_world.frame, m_world.nowMs());
            break;
        case QEvent::Resize:
            wakeForInput(m_world.frame, m_world.nowMs());
            // A resize also wakes the frame and then recomputes the camera for the new size.
            onResized();
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_world.window) {
            // The window's own shortcuts come before any control; with nothing focused no item
            // would be handed the key at all.
            const bool unfocused = !m_world.window->activeFocusItem();
            // On the window, a key is handled here only when it is a window shortcut or nothing
            // has focus. Other keys go on to the controls and may reach the root item later.
            if ((unfocused || interact::isWindowShortcut(key->key(), key->modifiers())) && handleKey(key))
                return true;
        } else if (watched == m_world.window->contentItem() && handleKey(key)) {
            return true;
        }
    }
    // Events not handled above go on to the default filter.
    return QObject::eventFilter(watched, event);
}

void ViewControl::flyToArea(double lat, double lon, double radiusKm)
{
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    const double m = m_world.easedMorph();
    // The altitude that frames the circle with a 1.3 margin: a 100 km radius at a 60° field of
    // view gives 100 × 1.3 / tan 30°, about 225 km.
    const double altitudeKm = radiusKm * 1.3 / std::tan(qDegreesToRadians(camera.fov) / 2);
    const double minD = interact::baseZoomRailMin(m);
    const double maxD = interact::computeMaxZoomOutDistance(camera, m);
    // The mode is chosen from the morph target, so a switch still in progress already uses the new
    // mode.
    if (m_world.morph.flatMorphTarget < 0.5) {
        // Turn the globe until the point faces the camera; the camera moves along its present
        // direction to the distance that frames the circle (and a panned view comes back to the centre).
        startFocusFlight(lat, lon);
        const double distance = interact::areaViewDistance(radiusKm, camera.fov, minD, maxD);
        QVector3D direction = camera.position - m_camera.controls.target;
        direction = direction.length() < 1e-6f ? QVector3D(0, 0, 1) : direction.normalized();
        // The target goes back to the origin, undoing any pan, while the camera moves to the
        // framing distance along its present direction.
        interact::beginCameraFlight(
            m_camera.cameraFlight, m_camera.controls, camera, [] { return QVector3D(); },
            [direction, distance](const QVector3D&) { return direction * float(distance); },
            m_world.reducedMotion);
    } else {
        // The world matrix is refreshed first so the mapped point matches the current transform.
        m_world.scene.quakeGroup->updateWorldMatrix();
        const QVector3D p =
            m_world.scene.quakeGroup->worldMatrix.map(geo::flatPoint(m_world.depthScale, lat, lon, 0, 1));
        // Kilometres become scene units by dividing by 40075 / FLAT_W, then the result is clamped
        // to the zoom rails.
        const double distance = std::clamp(altitudeKm / (40075 / geo::FLAT_W), minD, maxD);
        QVector3D offset = camera.position - m_camera.controls.target;
        offset = offset.length() < 1e-6f ? QVector3D(0, 0, 1) : offset.normalized();
        interact::beginCameraFlight(
            m_camera.cameraFlight, m_camera.controls, camera, [p] { return p; },
            [offset, distance](const QVector3D& to) { return to + offset * float(distance); },
            m_world.reducedMotion);
    }
    m_world.requestRedraw();
}

void wireView(ui::Shell& shell, ViewControl& view)
{
    // The connections use the view as context, so they end when the view is destroyed.
    const ui::GlobeSettings* settings = shell.globe();
    QObject::connect(settings, &ui::GlobeSettings::rotationSpeedChanged, &view,
                     [&view, settings] { view.camera().userRotationSpeed = settings->rotationSpeed(); });
    QObject::connect(shell.panels(), &ui::PanelState::modalChanged, &view,
                     [&view, &shell] { view.setModalOpen(shell.modalOpen()); });
    QObject::connect(&view, &ViewControl::projectionChanged, &shell,
                     [&shell](bool flat) { shell.globe()->setFlatMode(flat); });
    // The present speed is copied once, since the signal fires only on later changes.
    view.camera().userRotationSpeed = settings->rotationSpeed();
}

} // namespace app

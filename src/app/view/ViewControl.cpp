#include "app/view/ViewControl.h"

#include "app/World.h"
#include "geo/DepthScale.h"
#include "interact/Keyboard.h"
#include "interact/Projection.h"
#include "interact/ZoomRails.h"
#include "ui/Shell.h"

#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace app {

ViewControl::ViewControl(World& world, QObject* parent) : QObject(parent), m_world(world) {}

void ViewControl::init()
{
    m_camera.controls.target = {};
    interact::applyZoomRails(m_camera.controls, m_world.scene.camera, 0);
    // Input anywhere in the window keeps it drawing for a while.
    m_world.window->installEventFilter(this);
}

std::function<void(double, std::optional<double>)> ViewControl::railsHook()
{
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
    return m_world.window ? double(m_world.window->height()) : 1.0;
}

void ViewControl::setProjectionMode(bool flat)
{
    if (!interact::switchProjection(m_world.morph, flat, m_camera.controls, m_world.scene.camera,
                                    globeNodes(), m_camera.globeFlight, m_world.reducedMotion))
        return;
    emit projectionChanged(flat);
    m_world.requestRedraw();
}

void ViewControl::stepZoom(int delta)
{
    m_world.scene.camera.position =
        interact::stepZoomLevel(m_camera.controls, m_world.scene.camera, m_world.easedMorph(), delta);
    interact::stopOrbitMotion(m_camera.controls);
    m_world.requestRedraw();
}

void ViewControl::levelNorth()
{
    const QQuaternion from = interact::globeOrientation(globeNodes());
    interact::startGlobeFlight(m_camera.globeFlight, from, interact::levelNorth(from, m_world.scene.camera),
                               m_world.reducedMotion);
    m_world.requestRedraw();
}

void ViewControl::setDragMode(interact::DragMode mode)
{
    if (auto back = interact::setDragMode(m_camera.dragState, m_camera.controls, m_world.scene.camera,
                                          m_world.easedMorph(), mode)) {
        m_world.scene.camera.position = *back;
        interact::stopOrbitMotion(m_camera.controls);
    }
    m_world.requestRedraw();
}

void ViewControl::spin()
{
    const double speed = geo::effectiveRotationSpeed(m_camera.userRotationSpeed, m_world.easedMorph());
    if (speed > 0) interact::spinGlobe(globeNodes(), speed * 0.01);
}

void ViewControl::updateFlight(double deltaS)
{
    interact::updateGlobeFlight(m_camera.globeFlight, globeNodes(), deltaS);
}

void ViewControl::updateDrag()
{
    interact::updateRotateInertia(m_camera.rotateDrag, globeNodes(), m_world.scene.camera, viewHeight());
    interact::updateGrabRotateSpeed(m_camera.controls, m_camera.dragState.dragMode);
}

void ViewControl::updateOrbit()
{
    interact::updateOrbitControls(m_camera.controls, m_world.scene.camera,
                                  m_camera.rotateDrag.rotateDragActive, m_world.inXr);
}

void ViewControl::onResized()
{
    const QQuickWindow* window = m_world.window;
    if (!window || window->height() <= 0) return;
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    camera.aspect = float(window->width()) / float(window->height());
    camera.updateProjection();
    interact::applyMaxZoomRail(m_camera.controls, camera, m_world.easedMorph());
}

bool ViewControl::handleKey(QKeyEvent* event)
{
    // Keys typed into a control stay with the control; a focused button keeps Space and Enter.
    QQuickItem* focus = m_world.window->activeFocusItem();
    const bool focused = focus && focus != m_world.window->contentItem();
    interact::KeyContext context;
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
    context.headsetActive = m_world.inXr;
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
    case interact::KeyAction::None:
        return false;
    }
    return false;
}

bool ViewControl::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        wakeForInput(m_world.frame, m_world.nowMs());
        break;
    case QEvent::Resize:
        wakeForInput(m_world.frame, m_world.nowMs());
        onResized();
        break;
    default:
        break;
    }
    if (event->type() == QEvent::KeyPress && watched == m_world.window &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void ViewControl::flyToArea(double lat, double lon, double radiusKm)
{
    gfx::PerspectiveCamera& camera = m_world.scene.camera;
    const double m = m_world.easedMorph();
    const double altitudeKm = radiusKm * 1.3 / std::tan(qDegreesToRadians(camera.fov) / 2);
    const double minD = interact::baseZoomRailMin(m);
    const double maxD = interact::computeMaxZoomOutDistance(camera, m);
    interact::OrbitControls& controls = m_camera.controls;
    if (m_world.morph.flatMorphTarget < 0.5) {
        // Turn the globe until the point faces the camera, north up, and set the distance.
        const QVector3D local = geo::pointOnSphere(lat, lon, 1).normalized();
        QVector3D toCamera = (camera.position - controls.target).normalized();
        if (toCamera.isNull()) toCamera = QVector3D(0, 0, 1);
        const QQuaternion from = interact::globeOrientation(globeNodes());
        const QQuaternion facing = QQuaternion::rotationTo(local, toCamera);
        interact::startGlobeFlight(m_camera.globeFlight, from, interact::levelNorth(facing, camera),
                                   m_world.reducedMotion);
        const double distance = std::clamp(5 * (1 + altitudeKm / 6371), minD, maxD);
        controls.target = QVector3D();
        camera.position = toCamera * float(distance);
    } else {
        m_world.scene.quakeGroup->updateWorldMatrix();
        const QVector3D p =
            m_world.scene.quakeGroup->worldMatrix.map(geo::flatPoint(m_world.depthScale, lat, lon, 0, 1));
        const double distance = std::clamp(altitudeKm / (40075 / geo::FLAT_W), minD, maxD);
        QVector3D offset = camera.position - controls.target;
        offset = offset.length() < 1e-6f ? QVector3D(0, 0, 1) : offset.normalized();
        controls.target = p;
        camera.position = p + offset * float(distance);
    }
    camera.lookAt(controls.target);
    interact::stopOrbitMotion(controls);
    m_world.requestRedraw();
}

void wireView(ui::Shell& shell, ViewControl& view)
{
    QObject::connect(&shell, &ui::Shell::rotationSpeedChanged, &view,
                     [&view](double speed) { view.camera().userRotationSpeed = speed; });
    QObject::connect(&shell, &ui::Shell::modalOpenChanged, &view,
                     [&view](bool open) { view.setModalOpen(open); });
    QObject::connect(&view, &ViewControl::projectionChanged, &shell,
                     [&shell](bool flat) { shell.settings()->setFlatMode(flat); });
    view.camera().userRotationSpeed = shell.settings()->rotationSpeed();
}

} // namespace app

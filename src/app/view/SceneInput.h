#pragma once
// Pointer and touch input that reaches the 3D view (the overlay's panels take theirs first): the
// rotate drag, the orbit controller's orbit, pan and dolly, the wheel, two-finger pinch and pan,
// the toolbox, mouse clicks and finger taps, and the camera tool's click on the surface. Motion
// goes to view control; clicks and taps go to whoever picks quakes (setPickHandlers); where the
// pointer is goes out to whoever shows hover feedback.

#include "interact/DragMode.h"
#include "interact/Touch.h"

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace app {

class ViewControl;

class SceneInput : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString dragMode READ dragMode NOTIFY dragModeChanged)

  public:
    explicit SceneInput(ViewControl& view, QObject* parent = nullptr) : QObject(parent), m_view(view) {}

    // A mouse click and a finger tap on the view (window logical pixels): true when they picked
    // something, which then takes the click from the camera tool.
    void setPickHandlers(std::function<bool(QPointF)> click, std::function<bool(QPointF)> tap);

    // Qt::MouseButton values; positions in logical pixels of the window.
    Q_INVOKABLE void pressed(double x, double y, int button);
    Q_INVOKABLE void moved(double x, double y);
    Q_INVOKABLE void released(double x, double y, int button);
    // The pointer left the view.
    Q_INVOKABLE void left();
    // angleDeltaY as reported by the wheel event (120 per notch).
    Q_INVOKABLE void wheel(double angleDeltaY);
    // The first two fingers on the view, as they are now: down or not, and where.
    Q_INVOKABLE void touchUpdate(bool down1, double x1, double y1, bool down2, double x2, double y2);
    // A toolbox button: toolZoomIn, toolZoomOut, toolNorth, toolRotate, toolMove, toolPivot,
    // toolFlat, toolGlobe.
    Q_INVOKABLE void tool(const QString& name);
    QString dragMode() const;
    // The drag mode as the toolbox's buttons set it (the aftershock replay lends the camera tool).
    void setDragMode(interact::DragMode mode);
    // While on, a click in camera-tool mode re-centres the orbit at the present distance instead
    // of diving to the closest zoom.
    void setPivotClickKeepsDistance(bool keep) { m_pivotKeepsDistance = keep; }

  signals:
    void dragModeChanged();
    // The pointer moved over the view, or left it.
    void pointerMoved(double x, double y);
    void pointerLeft();

  private:
    enum class Active { None, RotateDrag, Orbit, Pan, Dolly, TwoFinger };
    struct Finger
    {
        bool down = false;
        QPointF pos;
    };

    void beginGesture(QPointF at, bool finger, int button);
    void moveGesture(QPointF to);
    void endGesture();
    // The camera tool: a click in pivot mode flies down to the surface point under it.
    void cameraToolClick(QPointF up);
    void twoFingerMove(const Finger& a, const Finger& b);

    ViewControl& m_view;
    Active m_active = Active::None;
    double m_lastX = 0;
    double m_lastY = 0;
    std::optional<QPointF> m_clickDown; // primary mouse button: a click candidate
    std::optional<QPointF> m_pivotDown; // a press in pivot mode: the camera tool's click candidate
    interact::TapState m_taps;
    Finger m_fingers[2];
    double m_pinchSpan = 0;
    QPointF m_pinchMid;
    std::function<bool(QPointF)> m_click;
    std::function<bool(QPointF)> m_tap;
    bool m_pivotKeepsDistance = false;
};

} // namespace app

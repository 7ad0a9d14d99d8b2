#pragma once
// Pointer input that reaches the 3D view (the overlay's panels take theirs first): the rotate
// drag, the orbit controller's orbit, pan and dolly, the wheel and the toolbox, all handed to
// view control; where the pointer is goes out to whoever shows hover feedback.

#include <QObject>
#include <QtQml/qqmlregistration.h>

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

    // Qt::MouseButton values; positions in logical pixels of the window.
    Q_INVOKABLE void pressed(double x, double y, int button);
    Q_INVOKABLE void moved(double x, double y);
    Q_INVOKABLE void released(double x, double y, int button);
    // The pointer left the view.
    Q_INVOKABLE void left();
    // A toolbox button: toolZoomIn, toolZoomOut, toolNorth, toolRotate, toolMove, toolPivot,
    // toolFlat, toolGlobe.
    Q_INVOKABLE void tool(const QString& name);
    QString dragMode() const;

  signals:
    void dragModeChanged();
    // The pointer moved over the view, or left it.
    void pointerMoved(double x, double y);
    void pointerLeft();

  public:
    // angleDeltaY as reported by the wheel event (120 per notch).
    Q_INVOKABLE void wheel(double angleDeltaY);

  private:
    enum class Active { None, RotateDrag, Orbit, Pan, Dolly };
    ViewControl& m_view;
    Active m_active = Active::None;
    double m_lastX = 0;
    double m_lastY = 0;
};

} // namespace app

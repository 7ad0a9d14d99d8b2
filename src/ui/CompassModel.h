#pragma once
// The toolbox's north compass as the overlay binds to it: the needle's turn, length and opacity
// and the equator ellipse, changed only when the dial visibly changes.

#include "interact/Compass.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

class CompassModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(double needleAngle READ needleAngle NOTIFY changed)
    Q_PROPERTY(double needleScale READ needleScale NOTIFY changed)
    Q_PROPERTY(double needleOpacity READ needleOpacity NOTIFY changed)
    Q_PROPERTY(double equatorRadiusY READ equatorRadiusY NOTIFY changed)
    Q_PROPERTY(double equatorAngle READ equatorAngle NOTIFY changed)
  public:
    explicit CompassModel(QObject* parent = nullptr) : QObject(parent) {}

    double needleAngle() const { return m_dial.needleAngleDeg; }
    double needleScale() const { return m_dial.needleScale; }
    double needleOpacity() const { return m_dial.needleOpacity; }
    double equatorRadiusY() const { return m_dial.equatorRadiusY; }
    double equatorAngle() const { return m_dial.equatorAngleDeg; }
    const interact::NorthDial& dial() const { return m_dial; }

    void publish(const interact::NorthDial& dial);

  signals:
    void changed();

  private:
    interact::NorthDial m_dial{0, 1, 1, 0.4, 0};
};

} // namespace ui

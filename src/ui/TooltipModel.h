#pragma once
// The hover tooltip as the overlay binds to it: a mirror of the quake layer's tooltip state.

#include "render/Tooltip.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace ui {

class TooltipModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString html READ html NOTIFY changed)
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool pointerCursor READ pointerCursor NOTIFY changed)
  public:
    explicit TooltipModel(QObject* parent = nullptr) : QObject(parent) {}

    QString html() const { return m_view.html; }
    double x() const { return m_view.pos.x(); }
    double y() const { return m_view.pos.y(); }
    bool shown() const { return m_view.shown; }
    bool pointerCursor() const { return m_view.pointerCursor; }
    QSizeF measuredSize() const { return m_measured; }

    // Takes the state the hover pass left; tells the view only when something changed.
    void publish(const render::TooltipView& view);
    // Called by QML when the laid-out tooltip changes size.
    Q_INVOKABLE void setMeasuredSize(double width, double height) { m_measured = QSizeF(width, height); }

  signals:
    void changed();

  private:
    render::TooltipView m_view;
    QSizeF m_measured{render::TOOLTIP_MAX_WIDTH_PX, 80};
};

} // namespace ui

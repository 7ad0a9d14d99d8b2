#pragma once
// The selected quake's info box as the overlay binds to it: its text, its top-left corner, the
// target dot on the quake, whether each is shown, and the aftershock button (shown only once the
// replay can start). The box's close button comes back as closeRequested.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ui {

struct InfoBoxView
{
    QString html;       // the quake's tooltip text and its tide block
    QPointF pos;        // the box's top-left corner, window pixels
    QPointF dot;        // the target dot
    bool shown = false; // the box
    bool dotShown = false;
    bool aftershockShown = false;
    friend bool operator==(const InfoBoxView&, const InfoBoxView&) = default;
};

class InfoBoxModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString html READ html NOTIFY changed)
    Q_PROPERTY(double x READ x NOTIFY changed)
    Q_PROPERTY(double y READ y NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(double dotX READ dotX NOTIFY changed)
    Q_PROPERTY(double dotY READ dotY NOTIFY changed)
    Q_PROPERTY(bool dotShown READ dotShown NOTIFY changed)
    Q_PROPERTY(bool aftershockShown READ aftershockShown NOTIFY changed)
  public:
    explicit InfoBoxModel(QObject* parent = nullptr) : QObject(parent) {}

    QString html() const { return m_view.html; }
    double x() const { return m_view.pos.x(); }
    double y() const { return m_view.pos.y(); }
    bool shown() const { return m_view.shown; }
    double dotX() const { return m_view.dot.x(); }
    double dotY() const { return m_view.dot.y(); }
    bool dotShown() const { return m_view.dotShown; }
    bool aftershockShown() const { return m_view.aftershockShown; }
    const InfoBoxView& view() const { return m_view; }
    // The laid-out box; empty until QML has measured it.
    QSizeF measuredSize() const { return m_measured; }

    void publish(const InfoBoxView& view);
    Q_INVOKABLE void setMeasuredSize(double width, double height) { m_measured = QSizeF(width, height); }
    // The close button (infoBoxClose).
    Q_INVOKABLE void requestClose() { emit closeRequested(); }
    // The aftershock button (aftershock_btn).
    Q_INVOKABLE void requestAftershocks() { emit aftershocksRequested(); }

  signals:
    void changed();
    void closeRequested();
    void aftershocksRequested();

  private:
    InfoBoxView m_view;
    QSizeF m_measured;
};

} // namespace ui

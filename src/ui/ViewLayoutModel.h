#pragma once
// The window layout as far as the 3D view cares: the overlay reports the measured sizes of the
// panels that frame the globe, and this works out how far the view moves so the globe sits in the
// middle of the space they leave, and where the panels leave the view free (for revealing a point
// on the flat map). Wide windows: between the top and the timeline (the side panels float over
// the globe and do not count). Narrow windows: between the row of panel buttons and the toolbox.

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace ui {

class ViewLayoutModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(double windowWidth MEMBER m_windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
    Q_PROPERTY(double windowHeight MEMBER m_windowHeight WRITE setWindowHeight NOTIFY inputsChanged)
    // Height the timeline reserves at the bottom of a wide window, above the footer; 0 for none.
    Q_PROPERTY(double timelineHeight MEMBER m_timelineHeight WRITE setTimelineHeight NOTIFY inputsChanged)
    Q_PROPERTY(double footerHeight MEMBER m_footerHeight WRITE setFooterHeight NOTIFY inputsChanged)
    // Narrow windows: the bottom of the panel-button row and the top of the toolbox.
    Q_PROPERTY(double narrowTop MEMBER m_narrowTop WRITE setNarrowTop NOTIFY inputsChanged)
    Q_PROPERTY(double narrowBottom MEMBER m_narrowBottom WRITE setNarrowBottom NOTIFY inputsChanged)
    // Pixels the 3D view is moved down (negative: up).
    Q_PROPERTY(int viewShift READ viewShift NOTIFY viewShiftChanged)
  public:
    explicit ViewLayoutModel(QObject* parent = nullptr) : QObject(parent) {}

    void setWindowWidth(double v) { set(m_windowWidth, v); }
    void setWindowHeight(double v) { set(m_windowHeight, v); }
    void setTimelineHeight(double v) { set(m_timelineHeight, v); }
    void setFooterHeight(double v) { set(m_footerHeight, v); }
    void setNarrowTop(double v) { set(m_narrowTop, v); }
    void setNarrowBottom(double v) { set(m_narrowBottom, v); }
    int viewShift() const { return m_viewShift; }
    // Whether the panels have reported the window's layout yet.
    bool measured() const { return m_windowHeight > 0; }

    // The displayed side panels (wide layout): left stack, right column and statistics card, in
    // window pixels; an empty rectangle for one that is hidden.
    Q_INVOKABLE void setSidePanels(const QRectF& leftStack, const QRectF& rightColumn,
                                   const QRectF& statsCard);
    // The part of the window no panel covers.
    QRectF freeViewRect() const;

  signals:
    void inputsChanged();
    void viewShiftChanged(int shiftPx);

  private:
    void set(double& field, double value);
    void recompute();

    double m_windowWidth = 0;
    double m_windowHeight = 0;
    double m_timelineHeight = 0;
    double m_footerHeight = 0;
    double m_narrowTop = 0;
    double m_narrowBottom = 0;
    QRectF m_leftStack, m_rightColumn, m_statsCard;
    int m_viewShift = 0;
};

} // namespace ui

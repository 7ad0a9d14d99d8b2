#pragma once
// Keeps keyboard focus inside a modal dialog: while active, Tab and Shift+Tab move through the
// dialog's visible, enabled controls only, from the last back to the first and the other way.
// It watches the window's key events before Qt Quick's own focus chain sees them.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ui {

class FocusTrap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

  public:
    using QObject::QObject;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);
    bool active() const { return m_active; }
    void setActive(bool active);

  signals:
    void scopeChanged();
    void activeChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateFilter();
    void moveFocus(bool forward);

    QPointer<QQuickItem> m_scope;
    QPointer<QWindow> m_window;
    bool m_active = false;
};

} // namespace ui

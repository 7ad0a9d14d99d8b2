#pragma once
// The window's keys that no single control owns. Enter and Return press a focused button as Space
// does (the buttons themselves know only Space), Tab in a window with no focus yet starts the
// focus chain, and Escape closes what lies on top: a modal
// dialog, a narrow window's panel sheet, the information box, then a narrow window's legend. A
// control that uses Escape itself (an open drop-down list, the search field) keeps it: this sees
// Escape only once it has passed the focused control unhandled.

#include "ui/InfoBoxModel.h"
#include "ui/PanelState.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ui {

class KeyRouting : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Any item of the window whose keys are routed (the shell).
    Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(ui::PanelState* panels MEMBER m_panels NOTIFY routesChanged)
    Q_PROPERTY(ui::InfoBoxModel* infoBox MEMBER m_infoBox NOTIFY routesChanged)

  public:
    using QObject::QObject;

    QQuickItem* scope() const { return m_scope; }
    void setScope(QQuickItem* scope);

    // Closes the topmost dialog, sheet or box; false when nothing was open.
    bool closeTopmost();

  signals:
    void scopeChanged();
    void routesChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void updateFilter();

    QPointer<QQuickItem> m_scope;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QPointer<PanelState> m_panels;
    QPointer<InfoBoxModel> m_infoBox;
};

} // namespace ui

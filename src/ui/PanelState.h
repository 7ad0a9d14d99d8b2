#pragma once
// Which panels are open. Wide screens: the right column's panels are collapsible and at most one
// is expanded. Narrow screens: at most one panel is open as a centred dialog, the legend opens
// above its button for a few seconds, and help is a modal dialog. Modal dialogs open one at a time.

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace ui {

inline constexpr int LEGEND_AUTO_CLOSE_MS = 5000;

class PanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the shell")
    // objectName of the expanded right-column panel, empty when all are collapsed.
    Q_PROPERTY(QString expandedPanel READ expandedPanel NOTIFY expandedPanelChanged)
    // objectName of the panel open as a narrow-screen dialog, empty when none.
    Q_PROPERTY(QString narrowPanel READ narrowPanel NOTIFY narrowPanelChanged)
    Q_PROPERTY(bool legendOpen READ legendOpen NOTIFY legendOpenChanged)
    // objectName of the open modal dialog (helpModal, xrModal, guideModal, licenseModal), or empty.
    Q_PROPERTY(QString modal READ modal NOTIFY modalChanged)
    Q_PROPERTY(bool supportEnabled READ supportEnabled NOTIFY supportEnabledChanged)

  public:
    explicit PanelState(QObject* parent = nullptr);

    QString expandedPanel() const { return m_expanded; }
    QString narrowPanel() const { return m_narrow; }
    bool legendOpen() const { return m_legendOpen; }
    QString modal() const { return m_modal; }
    bool supportEnabled() const { return m_supportEnabled; }

    Q_INVOKABLE void togglePanel(const QString& panel);
    Q_INVOKABLE void toggleNarrowPanel(const QString& panel);
    Q_INVOKABLE void closeNarrowPanels();
    // Opens the legend for LEGEND_AUTO_CLOSE_MS (a second call while open closes it).
    Q_INVOKABLE void toggleLegend();
    Q_INVOKABLE void openModal(const QString& modal);
    Q_INVOKABLE void closeModal();
    // The window crossed the narrow breakpoint. What only the other layout can show is carried
    // over: help open as a narrow-screen dialog becomes the expanded help panel of the wide layout
    // (a dialog nobody can see would keep every shortcut off), and a narrow-screen panel dialog
    // becomes that panel expanded in the right column.
    Q_INVOKABLE void layoutChanged(bool narrow);
    void setSupportEnabled(bool on);

  signals:
    void expandedPanelChanged();
    void narrowPanelChanged();
    void legendOpenChanged();
    void modalChanged();
    void supportEnabledChanged();

  private:
    void setLegendOpen(bool open);

    QString m_expanded;
    QString m_narrow;
    bool m_legendOpen = false;
    QString m_modal;
    bool m_supportEnabled = false;
    QTimer m_legendTimer;
};

} // namespace ui

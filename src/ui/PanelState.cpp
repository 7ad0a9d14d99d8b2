/*
 * Holds which panel, dialog, legend and modal are open as object names or flags; each method
 * changes them and emits the matching signal. Help as a modal and a narrow-screen panel exclude
 * each other: opening either closes the other. A single-shot timer closes the legend
 * LEGEND_AUTO_CLOSE_MS after it was last opened.
 */
#include "ui/PanelState.h"

namespace ui {

PanelState::PanelState(QObject* parent) : QObject(parent)
{
    m_legendTimer.setSingleShot(true);
    m_legendTimer.setInterval(LEGEND_AUTO_CLOSE_MS);
    connect(&m_legendTimer, &QTimer::timeout, this, [this] { setLegendOpen(false); });
}

void PanelState::togglePanel(const QString& panel)
{
    // The same name again collapses the panel; another name replaces the expanded one.
    m_expanded = m_expanded == panel ? QString() : panel;
    emit expandedPanelChanged();
}

void PanelState::toggleNarrowPanel(const QString& panel)
{
    if (!m_modal.isEmpty() && m_modal == u"helpModal") closeModal();
    m_narrow = m_narrow == panel ? QString() : panel;
    emit narrowPanelChanged();
    // Settings and layers opened on a narrow screen stay expanded when the window widens.
    if ((m_narrow == u"settingsPanel" || m_narrow == u"layersPanel") && m_expanded != m_narrow) {
        m_expanded = m_narrow;
        emit expandedPanelChanged();
    }
}

void PanelState::closeNarrowPanels()
{
    if (m_narrow.isEmpty()) return;
    m_narrow.clear();
    emit narrowPanelChanged();
}

void PanelState::toggleLegend()
{
    setLegendOpen(!m_legendOpen);
}

void PanelState::setLegendOpen(bool open)
{
    // The timer restarts even when the legend is already open, so opening it again extends the
    // time; closing it stops the timer.
    if (open)
        m_legendTimer.start();
    else
        m_legendTimer.stop();
    if (open == m_legendOpen) return;
    m_legendOpen = open;
    emit legendOpenChanged();
}

void PanelState::openModal(const QString& modal)
{
    if (modal == u"helpModal") closeNarrowPanels();
    if (modal == m_modal) return;
    m_modal = modal;
    emit modalChanged();
}

void PanelState::closeModal()
{
    if (m_modal.isEmpty()) return;
    m_modal.clear();
    emit modalChanged();
}

void PanelState::layoutChanged(bool narrow)
{
    // Going narrow changes nothing; only a widening carries state over.
    if (narrow) return;
    QString carried;
    if (m_modal == u"helpModal") {
        closeModal();
        carried = QStringLiteral("helpPanel");
    }
    if (!m_narrow.isEmpty()) {
        // The recent list has its own place on wide screens; the others expand in the column.
        if (m_narrow != u"recentPanel") carried = m_narrow;
        closeNarrowPanels();
    }
    if (!carried.isEmpty() && m_expanded != carried) {
        m_expanded = carried;
        emit expandedPanelChanged();
    }
}

void PanelState::setSupportEnabled(bool on)
{
    if (on == m_supportEnabled) return;
    m_supportEnabled = on;
    emit supportEnabledChanged();
}

} // namespace ui

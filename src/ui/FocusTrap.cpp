/*
 * Keeps Tab focus inside a scope item. setScope and setActive both call updateFilter, which
 * installs this object as an event filter on the scope's window only while it is active and has a
 * scope; it also follows the scope to a new window through windowChanged. eventFilter consumes
 * each Tab or Backtab press and hands it to moveFocus. moveFocus walks the window's focus chain
 * from the current focus item until it reaches a visible, enabled, tab-focusable item inside the
 * scope.
 */
#include "ui/FocusTrap.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace ui {

namespace {

// Walks up the parent chain, so the scope item itself counts as inside its own scope.
bool isInside(const QQuickItem* scope, const QQuickItem* item)
{
    for (const QQuickItem* it = item; it; it = it->parentItem())
        if (it == scope) return true;
    return false;
}

} // namespace

void FocusTrap::setScope(QQuickItem* scope)
{
    if (scope == m_scope) return;
    if (m_scope) disconnect(m_scope, &QQuickItem::windowChanged, this, nullptr);
    m_scope = scope;
    if (m_scope) connect(m_scope, &QQuickItem::windowChanged, this, [this] { updateFilter(); });
    updateFilter();
    emit scopeChanged();
}

void FocusTrap::setActive(bool active)
{
    if (active == m_active) return;
    m_active = active;
    updateFilter();
    emit activeChanged();
}

void FocusTrap::updateFilter()
{
    // A null target removes the filter, and the QPointer fields turn null if the scope or window
    // is destroyed.
    QWindow* window = m_active && m_scope ? m_scope->window() : nullptr;
    if (window == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_active || !m_scope)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool backward = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return QObject::eventFilter(watched, event);
    moveFocus(!backward);
    // Returning true swallows the key, so Qt Quick's own tab handling never sees it.
    return true;
}

void FocusTrap::moveFocus(bool forward)
{
    auto* window = qobject_cast<QQuickWindow*>(m_window.data());
    if (!window) return;
    QQuickItem* start = window->activeFocusItem();
    // When focus is outside the scope, the walk starts from the scope item itself.
    if (!start || !isInside(m_scope, start)) start = m_scope;
    // The window's focus chain wraps around, so walking it reaches every control of the scope;
    // the bound only guards against a chain that never returns.
    QQuickItem* item = start;
    for (int steps = 0; steps < 10000; ++steps) {
        item = item->nextItemInFocusChain(forward);
        // A full loop back to the start without finding a candidate leaves focus unchanged.
        if (!item || item == start) return;
        if (isInside(m_scope, item) && item->isVisible() && item->isEnabled() && item->activeFocusOnTab()) {
            item->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace ui

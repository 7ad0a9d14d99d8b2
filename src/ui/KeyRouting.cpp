#include "ui/KeyRouting.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace ui {

void KeyRouting::setScope(QQuickItem* scope)
{
    if (scope == m_scope) return;
    if (m_scope) disconnect(m_scope, &QQuickItem::windowChanged, this, nullptr);
    m_scope = scope;
    if (m_scope) connect(m_scope, &QQuickItem::windowChanged, this, [this] { updateFilter(); });
    updateFilter();
    emit scopeChanged();
}

void KeyRouting::updateFilter()
{
    QQuickWindow* window = m_scope ? m_scope->window() : nullptr;
    if (window == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    if (m_root) m_root->removeEventFilter(this);
    m_window = window;
    m_root = window ? window->contentItem() : nullptr;
    if (m_window) m_window->installEventFilter(this);
    if (m_root) m_root->installEventFilter(this);
}

bool KeyRouting::closeTopmost()
{
    if (m_panels && !m_panels->modal().isEmpty()) {
        m_panels->closeModal();
        return true;
    }
    if (m_panels && !m_panels->narrowPanel().isEmpty()) {
        m_panels->closeNarrowPanels();
        return true;
    }
    if (m_infoBox && m_infoBox->shown()) {
        m_infoBox->requestClose();
        return true;
    }
    if (m_panels && m_panels->legendOpen() && m_scope && m_scope->property("narrow").toBool()) {
        m_panels->toggleLegend();
        return true;
    }
    return false;
}

bool KeyRouting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QQuickItem* focus = m_window->activeFocusItem();
    const bool focused = focus && focus != m_window->contentItem();
    if (watched == m_window) {
        // Enter on a focused button: the press and release of Space, delivered as Space would be.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers chord = key->modifiers() & ~Qt::KeypadModifier;
        if (enter && chord == Qt::NoModifier && focused && focus->inherits("QQuickAbstractButton")) {
            if (key->isAutoRepeat()) return true;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(m_window, &press);
            QCoreApplication::sendEvent(m_window, &release);
            return true;
        }
        // With nothing focused no item is handed the key at all: Tab then starts the focus chain
        // (from its first stop, or its last with Shift), and Escape still closes what is on top.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !m_window->activeFocusItem()) {
            const bool forward = key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier);
            QQuickItem* next = m_window->contentItem()->nextItemInFocusChain(forward);
            if (next && next != m_window->contentItem()) next->forceActiveFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Escape && !m_window->activeFocusItem() && closeTopmost()) return true;
        return QObject::eventFilter(watched, event);
    }
    // The root item sees the keys that the focused control and its parents left.
    if (watched == m_root && key->key() == Qt::Key_Escape && closeTopmost()) return true;
    return QObject::eventFilter(watched, event);
}

} // namespace ui

/*
 * Maps a key press, its modifiers and where the focus is to one KeyCommand, with no state of its
 * own. The checks run in order: the window shortcut, modifier chords, the blocking context flags,
 * the arrows with their own extra conditions, and finally the plain keys, which a focused button
 * or link silences.
 */
#include "interact/Keyboard.h"

#include "interact/RotateDrag.h"

namespace interact {

bool isWindowShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+K, and Cmd+K on a Mac (where Qt reports Command as Control).
    const Qt::KeyboardModifiers chord =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    return key == Qt::Key_K && (chord == Qt::ControlModifier || chord == Qt::MetaModifier);
}

KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers, const KeyContext& context)
{
    // focusOnInputControl is not checked here, so Ctrl+K works from inside a text field.
    if (isWindowShortcut(key, modifiers))
        return context.alreadyHandled || context.tourActive || context.headsetActive || context.modalOpen
                   ? KeyCommand{}
                   : KeyCommand{KeyAction::OpenSearch};
    // Other chords with Ctrl, Alt or Meta are left alone; Shift alone passes through.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    if (context.alreadyHandled || context.focusOnInputControl || context.tourActive ||
        context.headsetActive || context.modalOpen)
        return {};

    const double impulse = KEYBOARD_IMPULSE_PX;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (context.flatMode || context.focusInListBox) return {};
        // Left gives velX +14, the same as a 14-pixel drag to the right; Up gives velY +14, like a
        // drag downward.
        if (key == Qt::Key_Left) return {KeyAction::RotateImpulse, impulse, 0};
        if (key == Qt::Key_Right) return {KeyAction::RotateImpulse, -impulse, 0};
        if (key == Qt::Key_Up) return {KeyAction::RotateImpulse, 0, impulse};
        return {KeyAction::RotateImpulse, 0, -impulse};
    default:
        break;
    }

    if (context.focusOnButtonOrLink) return {};
    switch (key) {
    case Qt::Key_Plus:
    // Equal and Underscore let the unshifted keys act as plus and minus.
    case Qt::Key_Equal:
        return {KeyAction::ZoomIn};
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return {KeyAction::ZoomOut};
    case Qt::Key_Space:
        return {KeyAction::PlayForward};
    case Qt::Key_F:
        return {KeyAction::ToggleProjection};
    default:
        return {};
    }
}

} // namespace interact

#pragma once
// The window's keyboard shortcuts: arrows turn the globe, + and - step the zoom level, F toggles
// the projection, Space starts playback and Ctrl+K (Cmd+K) takes the keyboard to the place search. A pure
// mapping from a key press and where the focus is to an action; the caller carries the action out.

#include <Qt>

namespace interact {

enum class KeyAction {
    None,
    RotateImpulse,    // applyRotateImpulse(velX, velY)
    ZoomIn,           // stepZoomLevel(-1)
    ZoomOut,          // stepZoomLevel(+1)
    PlayForward,      // forward day-by-day playback, as the playForward button
    ToggleProjection, // setProjectionMode(!flatMode)
    OpenSearch,       // the place search takes the keyboard, from anywhere in the window
};

struct KeyCommand
{
    KeyAction action = KeyAction::None;
    double velX = 0; // for RotateImpulse
    double velY = 0;
};

// Where the press lands. Any of the first six flags silences every shortcut but Ctrl+K, which
// only the tour, a headset session or a modal dialog silence.
struct KeyContext
{
    bool alreadyHandled = false;
    bool focusOnInputControl =
        false; // text field, slider, check box, radio button, choice list, editable text
    bool tourActive = false;
    bool headsetActive = false;
    bool modalOpen = false;
    bool focusInListBox = false;      // arrows only: the list uses them
    bool focusOnButtonOrLink = false; // all but the arrows: Space and Enter keep pressing it
    bool flatMode = false;            // arrows do nothing on the flat map
};

KeyCommand keyCommand(int key, Qt::KeyboardModifiers modifiers, const KeyContext& context);

// A shortcut of the whole window that acts before any focused control sees the key (Ctrl+K, which
// a text field would otherwise take as "delete to the end of the line").
bool isWindowShortcut(int key, Qt::KeyboardModifiers modifiers);

} // namespace interact

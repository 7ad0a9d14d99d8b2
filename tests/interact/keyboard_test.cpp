/*
 * Checks keyCommand, which turns a Qt key, its modifiers and a KeyContext describing focus and app
 * state into a KeyCommand: an action plus, for arrows, a rotate velocity. The cases cover each
 * key's action, the contexts that silence the arrows and the F projection toggle, and the Ctrl or
 * Cmd+K search shortcut, which still works in some contexts that silence plain keys.
 */
#include "interact/Keyboard.h"
#include "interact/RotateDrag.h"

#include <gtest/gtest.h>

using namespace interact;

TEST(Keyboard, KeysMapToActions)
{
    struct Case
    {
        int key;
        KeyAction action;
        double velX, velY;
    };
    // Arrows give a rotate impulse of this size on one axis: left is +x and up is +y, right and
    // down negate them, and every other key leaves both velocities zero.
    const double i = KEYBOARD_IMPULSE_PX;
    const Case cases[] = {
        {Qt::Key_Left, KeyAction::RotateImpulse, i, 0},
        {Qt::Key_Right, KeyAction::RotateImpulse, -i, 0},
        {Qt::Key_Up, KeyAction::RotateImpulse, 0, i},
        {Qt::Key_Down, KeyAction::RotateImpulse, 0, -i},
        {Qt::Key_Plus, KeyAction::ZoomIn, 0, 0},
        {Qt::Key_Equal, KeyAction::ZoomIn, 0, 0},
        {Qt::Key_Minus, KeyAction::ZoomOut, 0, 0},
        {Qt::Key_Underscore, KeyAction::ZoomOut, 0, 0},
        {Qt::Key_Space, KeyAction::PlayForward, 0, 0},
        {Qt::Key_F, KeyAction::ToggleProjection, 0, 0},
        {Qt::Key_G, KeyAction::None, 0, 0},
    };
    for (const Case& c : cases) {
        const KeyCommand command = keyCommand(c.key, Qt::NoModifier, {});
        EXPECT_EQ(command.action, c.action) << c.key;
        EXPECT_EQ(command.velX, c.velX) << c.key;
        EXPECT_EQ(command.velY, c.velY) << c.key;
    }
    // Shift held with Key_Plus, as when + is typed as a shifted =, must not silence the zoom.
    EXPECT_EQ(keyCommand(Qt::Key_Plus, Qt::ShiftModifier, {}).action, KeyAction::ZoomIn) << "+ is shifted =";
}

TEST(Keyboard, WhereShortcutsAreSilenced)
{
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        KeyContext context;
        bool arrowWorks, fWorks;
    };
    // Each context sets exactly one flag, so every case tests a single reason for silence.
    KeyContext handled, input, tour, headset, modal, list, button, flat;
    handled.alreadyHandled = true;
    input.focusOnInputControl = true;
    tour.tourActive = true;
    headset.headsetActive = true;
    modal.modalOpen = true;
    list.focusInListBox = true;
    button.focusOnButtonOrLink = true;
    flat.flatMode = true;
    // Ctrl, Alt and Meta, an already handled event, an input control, a tour, a headset session or
    // a dialog silence both keys. A list box or the flat map silences only the arrow, and a button
    // or link only F.
    const Case cases[] = {
        {"free", Qt::NoModifier, {}, true, true},
        {"ctrl", Qt::ControlModifier, {}, false, false},
        {"alt", Qt::AltModifier, {}, false, false},
        {"meta", Qt::MetaModifier, {}, false, false},
        {"already handled", Qt::NoModifier, handled, false, false},
        {"text field or slider", Qt::NoModifier, input, false, false},
        {"tour", Qt::NoModifier, tour, false, false},
        {"headset", Qt::NoModifier, headset, false, false},
        {"dialog", Qt::NoModifier, modal, false, false},
        {"list box", Qt::NoModifier, list, false, true},
        {"button", Qt::NoModifier, button, true, false},
        {"flat map", Qt::NoModifier, flat, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyCommand(Qt::Key_Left, c.modifiers, c.context).action != KeyAction::None, c.arrowWorks)
            << c.name;
        EXPECT_EQ(keyCommand(Qt::Key_F, c.modifiers, c.context).action != KeyAction::None, c.fWorks)
            << c.name;
    }
}

TEST(Keyboard, CtrlKOpensThePlaceSearchEvenFromAField)
{
    KeyContext input, button, tour, headset, modal;
    input.focusOnInputControl = true;
    button.focusOnButtonOrLink = true;
    tour.tourActive = true;
    headset.headsetActive = true;
    modal.modalOpen = true;
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        KeyContext context;
        KeyAction expected;
    };
    // Only Control or Meta alone opens search, and focus in a text field or on a button does not
    // stop it. An extra Shift or Alt, a tour, a headset session or an open dialog gives None.
    const Case cases[] = {
        {"ctrl", Qt::ControlModifier, {}, KeyAction::OpenSearch},
        {"cmd", Qt::MetaModifier, {}, KeyAction::OpenSearch},
        {"in a text field", Qt::ControlModifier, input, KeyAction::OpenSearch},
        {"on a button", Qt::ControlModifier, button, KeyAction::OpenSearch},
        {"plain k", Qt::NoModifier, {}, KeyAction::None},
        {"ctrl+shift", Qt::ControlModifier | Qt::ShiftModifier, {}, KeyAction::None},
        {"ctrl+alt", Qt::ControlModifier | Qt::AltModifier, {}, KeyAction::None},
        {"tour", Qt::ControlModifier, tour, KeyAction::None},
        {"headset", Qt::ControlModifier, headset, KeyAction::None},
        {"dialog", Qt::ControlModifier, modal, KeyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCommand(Qt::Key_K, c.modifiers, c.context).action, c.expected) << c.name;
}

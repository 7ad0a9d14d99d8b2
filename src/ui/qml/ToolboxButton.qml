import QtQuick
import QtQuick.Controls.Basic

// A toolbox button: one glyph on a small square; the selected tool of a group shows the accent.
// Without its box (the compass) it shows only its content, muted until hovered.
AbstractButton {
    id: button

    property string glyph
    property string accessibleName
    property int size: 30
    property bool active: false
    property bool boxless: false
    property int glyphPixelSize: 14

    implicitWidth: size
    implicitHeight: size
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    scale: down ? 0.92 : 1
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    ToolTip.visible: hovered && accessibleName.length > 0
    ToolTip.text: accessibleName
    ToolTip.delay: 600

    background: Rectangle {
        visible: !button.boxless
        radius: 9
        color: button.active ? Theme.accent : (button.hovered ? Theme.hoverFill : Theme.controlFill)
        border.color: button.active || button.hovered ? Theme.accent : Theme.border
        border.width: 1
    }
    // On the button itself, not its box: the boxless compass shows its ring too.
    FocusRing {
        shown: button.visualFocus
        targetRadius: 9
    }
    contentItem: Text {
        visible: !button.boxless
        text: button.glyph
        color: button.active ? Theme.textOnAccent : (button.hovered ? Theme.accent : Theme.text)
        font.pixelSize: button.glyphPixelSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

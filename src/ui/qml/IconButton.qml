import QtQuick
import QtQuick.Controls.Basic

// A small square or round button showing one glyph.
AbstractButton {
    id: button

    property string glyph
    property string accessibleName
    property int size: 26
    property bool round: false
    property bool active: false
    property int glyphPixelSize: 14

    implicitWidth: size
    implicitHeight: size
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    ToolTip.visible: hovered && accessibleName.length > 0
    ToolTip.text: accessibleName
    ToolTip.delay: 600

    background: Rectangle {
        radius: button.round ? width / 2 : 7
        color: button.active ? Theme.accent : (button.hovered || button.down ? Theme.hoverFill : Theme.controlFill)
        border.color: button.active ? Theme.accent : Theme.border
        border.width: 1
        FocusRing {
            shown: button.visualFocus
            targetRadius: parent.radius
        }
    }
    contentItem: Text {
        text: button.glyph
        color: button.active ? Theme.textOnAccent : Theme.text
        font.pixelSize: button.glyphPixelSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

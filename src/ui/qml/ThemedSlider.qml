import QtQuick
import QtQuick.Controls.Basic

// A slider in the panels' colours.
Slider {
    id: slider

    property string accessibleName

    implicitHeight: 22
    focusPolicy: Qt.StrongFocus
    Accessible.name: accessibleName

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Theme.border
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: Theme.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 14
        height: 14
        radius: 7
        color: slider.pressed ? Theme.text : Theme.accent
        border.color: Theme.textOnAccent
        FocusRing {
            shown: slider.visualFocus
            targetRadius: 7
        }
    }
}

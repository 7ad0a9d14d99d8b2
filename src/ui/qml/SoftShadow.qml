import QtQuick

// A soft drop shadow behind a rounded panel: three rings fading outwards, shifted down by `drop`.
// Declared in the panel's parent (or the panel itself) with `target` the panel.
Repeater {
    id: shadow

    property Item target
    property real drop: 6
    property real targetRadius: 0
    // Opacity of the innermost ring, and how much each ring further out loses.
    property real strength: 0.16
    property real fade: 0.045

    model: 3
    Rectangle {
        required property int index
        z: -1
        anchors.fill: shadow.target
        anchors.margins: -(index + 1) * 2
        anchors.topMargin: -(index + 1) * 2 + shadow.drop
        radius: shadow.targetRadius + (index + 1) * 2
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(0, 0, 0, shadow.strength - index * shadow.fade)
    }
}

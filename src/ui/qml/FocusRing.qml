import QtQuick

// The keyboard focus ring: drawn around its parent while `shown` (keyboard focus, not a click).
Rectangle {
    property bool shown: false
    property real targetRadius: 0
    readonly property int outset: Theme.focusRingWidth + Theme.focusRingOffset

    anchors.fill: parent
    anchors.margins: -outset
    radius: targetRadius > 0 ? targetRadius + outset : 0
    color: "transparent"
    border.width: Theme.focusRingWidth
    border.color: Theme.accent
    visible: shown
    z: 100
}

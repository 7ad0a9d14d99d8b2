import QtQuick

// Under a panel's controls: takes every press, drag, wheel turn and hover that no control on the
// panel takes, so none of them reaches the globe underneath (no turn, no zoom, no quake tooltip).
MouseArea {
    anchors.fill: parent
    z: -1
    acceptedButtons: Qt.AllButtons
    hoverEnabled: true
    preventStealing: true
    cursorShape: Qt.ArrowCursor
    onWheel: wheel => wheel.accepted = true
}

import QtQuick

// Under a panel's controls: takes every press, drag, wheel turn and hover that no control on the
// panel takes, so none of them reaches the globe underneath (no turn, no zoom, no quake tooltip).
// What it takes still moves the panel's own scrolling: a wheel turn scrolls the nearest enclosing
// list or column that can still move that way, and a drag may be taken over by that column.
MouseArea {
    anchors.fill: parent
    z: -1
    acceptedButtons: Qt.AllButtons
    hoverEnabled: true
    cursorShape: Qt.ArrowCursor
    onWheel: wheel => {
        wheel.accepted = true
        Scrolling.wheel(parent, wheel)
    }
}

import QtQuick

// The translucent floating panel every block is drawn on. Pointer input on it stays with it.
Rectangle {
    // The card's own scrolling body, if it has one: the wheel over its margins scrolls it too.
    property Item scrollBody: null

    color: Theme.panelBackground
    radius: Theme.panelRadius
    border.color: Theme.border
    border.width: 1

    // A soft shadow under the card.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -5
        anchors.leftMargin: -1
        anchors.rightMargin: -1
        radius: parent.radius + 2
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    PointerShield {}
}

import QtQuick
import QtQuick.Window
import Vellora

// The one window: the 3D scene is drawn underneath by the application; this is the overlay.
Window {
    id: root

    required property BootConsole bootConsole
    required property QtObject statusLine

    color: "#05070d"
    visible: false

    Text {
        objectName: "status"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: root.statusLine.text
        color: "#8fa3b8"
        font.pixelSize: 13
    }

    BootConsoleView {
        console: root.bootConsole
        narrow: root.width <= 768
    }
}

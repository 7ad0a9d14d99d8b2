import QtQuick
import Vellora
import Vellora.Ui

// The start-up console: a small translucent log over the globe while the application starts.
Item {
    id: view

    required property BootConsole console
    property bool narrow: false

    readonly property bool reduced: console.reducedMotion
    readonly property bool fading: console.stage === BootConsole.Fading
    readonly property real panelHeight: Math.min(content.implicitHeight, parent.height * 0.38)

    x: narrow ? 16 : Math.round((parent.width - width) / 2)
    y: (narrow ? parent.height - 96 - panelHeight : 70) + (fading ? 8 : 0)
    width: narrow ? parent.width - 32 : Math.min(460, parent.width - 32)
    height: panelHeight
    visible: console.stage !== BootConsole.Removed
    opacity: fading ? 0 : 1
    enabled: !fading

    Behavior on opacity { NumberAnimation { duration: 450; easing.type: Easing.OutQuad } }
    Behavior on y { enabled: view.fading; NumberAnimation { duration: 450; easing.type: Easing.OutQuad } }

    Accessible.role: Accessible.List
    Accessible.name: "Loading"

    // Soft drop shadow under the panel.
    SoftShadow {
        target: panel
        targetRadius: panel.radius
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(6 / 255, 10 / 255, 16 / 255, 0.92)
        border.width: 1
        border.color: Qt.rgba(0x4f / 255, 0xd1 / 255, 1, 0.25)
        clip: true

        Column {
            id: content
            width: parent.width
            topPadding: 10
            bottomPadding: 10

            Item {
                x: 14
                width: parent.width - 28
                height: 20

                Rectangle {
                    id: dot
                    width: 7
                    height: 7
                    radius: 3.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#7ee787"
                    SequentialAnimation on opacity {
                        running: !view.reduced && view.console.stage === BootConsole.Logging
                        loops: Animation.Infinite
                        NumberAnimation { to: 0.25; duration: 550; easing.type: Easing.InOutSine }
                        NumberAnimation { to: 1; duration: 550; easing.type: Easing.InOutSine }
                        onRunningChanged: if (!running) dot.opacity = 1
                    }
                }
                Text {
                    anchors.left: dot.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "VELLORA"
                    color: "#c9d6e3"
                    font.family: "monospace"
                    font.pixelSize: 11
                    font.letterSpacing: 1.5
                    font.bold: true
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "boot"
                    color: "#51637a"
                    font.family: "monospace"
                    font.pixelSize: 11
                }
            }

            ListView {
                id: lines
                x: 14
                width: parent.width - 28
                height: Math.min(contentHeight, view.parent.height * 0.38 - 40)
                interactive: contentHeight > height
                clip: true
                model: view.console
                onCountChanged: positionViewAtEnd()
                onHeightChanged: positionViewAtEnd()

                delegate: Text {
                    required property string line
                    required property int kind
                    required property bool inFlight
                    width: ListView.view.width
                    text: inFlight ? line + (cursorBlink.on ? " ▊" : "  ") : line
                    color: kind === BootConsole.Phase ? "#4fd1ff" : "#8fa3b8"
                    font.family: "monospace"
                    font.pixelSize: 11
                    lineHeight: 1.7
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText

                    // New lines slide in; with reduced motion they simply appear.
                    property real slide: view.reduced ? 0 : 1
                    opacity: 1 - slide
                    transform: Translate { x: -6 * slide }
                    NumberAnimation on slide { running: !view.reduced; from: 1; to: 0; duration: 120 }
                }
            }
        }
    }

    Timer {
        id: cursorBlink
        property bool on: true
        interval: 500
        repeat: true
        running: !view.reduced && view.console.stage === BootConsole.Logging
        onTriggered: on = !on
        onRunningChanged: if (!running) on = true
    }

    // A click dismisses the console; nothing on it reaches the globe underneath.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: view.console.dismiss()
        onWheel: wheel => wheel.accepted = true
    }
}

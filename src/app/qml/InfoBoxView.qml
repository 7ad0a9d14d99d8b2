import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Vellora.Ui

// The selected quake's info box, hanging on a pointer tail over the quake, and the target dot on
// the quake itself. The application places both every frame; the dot's layer takes no input.
Item {
    id: view

    required property InfoBoxModel infoBox
    // The window's text table (close button, aftershock button).
    required property var texts

    readonly property color accent: "#4fd1ff"
    readonly property color fill: Qt.rgba(0x0a / 255, 0x16 / 255, 0x28 / 255, 0.94)
    readonly property int tailHeight: 46

    Item {
        objectName: "calloutSvg"
        anchors.fill: parent
        enabled: false
        visible: view.infoBox.dotShown

        Rectangle {
            objectName: "calloutDot"
            x: view.infoBox.dotX - 5
            y: view.infoBox.dotY - 5
            width: 10
            height: 10
            radius: 5
            color: view.accent
            Rectangle {
                objectName: "calloutDotInner"
                anchors.centerIn: parent
                width: 5
                height: 5
                radius: 2.5
                color: Qt.rgba(1, 1, 1, 0.9)
            }
        }
    }

    Item {
        id: box
        objectName: "infoBox"
        x: Math.round(view.infoBox.x)
        y: Math.round(view.infoBox.y)
        width: card.width
        height: card.height + view.tailHeight
        visible: view.infoBox.shown

        // The tail: a narrow outlined triangle from the box's bottom centre down to the quake.
        Shape {
            objectName: "infoBoxTail"
            x: card.width / 2 - 10
            y: card.height - 1
            width: 20
            height: view.tailHeight + 1
            ShapePath {
                strokeColor: view.accent
                strokeWidth: 1
                fillColor: view.fill
                startX: 0
                startY: 0
                PathLine { x: 10; y: view.tailHeight + 1 }
                PathLine { x: 20; y: 0 }
            }
        }

        Rectangle {
            id: card
            width: Math.min(210, content.width + 24)
            height: content.height + 20
            radius: 12
            color: view.fill
            border.width: 1
            border.color: view.accent

            onWidthChanged: view.infoBox.setMeasuredSize(width, height)
            onHeightChanged: view.infoBox.setMeasuredSize(width, height)

            // The box keeps the pointer from the globe underneath.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: (wheel) => wheel.accepted = true
            }

            Column {
                id: content
                x: 12
                y: 10
                width: Math.min(implicitWidth, 210 - 24)
                spacing: 8

                Text {
                    id: text
                    objectName: "infoBoxContent"
                    width: Math.min(implicitWidth, 210 - 24 - 14)
                    text: view.infoBox.html
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: "#dbe4f5"
                    font.pixelSize: 12
                    lineHeight: 1.25
                }
                Button {
                    objectName: "aftershock_btn"
                    visible: view.infoBox.aftershockShown
                    width: 210 - 24
                    text: view.texts.aftershock_btn
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    onClicked: view.infoBox.requestAftershocks()
                    contentItem: Text {
                        text: parent.text
                        font: parent.font
                        color: view.accent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 8
                        color: parent.hovered ? Qt.rgba(0x4f / 255, 0xd1 / 255, 1, 0.12) : "transparent"
                        border.color: view.accent
                        border.width: 1
                    }
                }
            }

            AbstractButton {
                id: close
                objectName: "infoBoxClose"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 4
                width: 22
                height: 22
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: view.texts.license_close
                onClicked: view.infoBox.requestClose()
                contentItem: Text {
                    text: "✕"
                    color: close.hovered || close.visualFocus ? "#dbe4f5" : "#8593ad"
                    font.pixelSize: 12
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {}
            }
        }
    }
}

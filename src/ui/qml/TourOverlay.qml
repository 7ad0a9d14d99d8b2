import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The onboarding tour over the whole window: a layer that swallows clicks, the window dimmed
// around a spotlight on the step's target, and the step's card with its caret. Geometry and texts
// come from the tour model; the buttons hand back to it.
Item {
    id: overlay

    required property TourModel tour
    required property LanguageModel language
    readonly property var tx: language.texts
    readonly property color dim: Qt.rgba(2 / 255, 5 / 255, 12 / 255, 0.72)
    readonly property rect spot: tour.spot

    visible: tour.active
    z: 3000

    // The card's small text buttons: Skip (quiet), Back, and the accent-filled Next.
    component CardButton: AbstractButton {
        id: cardButton
        property string label
        property bool filled: false
        property bool quiet: false
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        opacity: enabled ? 1 : Theme.disabledOpacity
        implicitWidth: buttonText.implicitWidth + (quiet ? 8 : 24)
        implicitHeight: 28
        Accessible.name: label
        background: Rectangle {
            radius: 7
            color: cardButton.filled ? Theme.accent
                   : cardButton.quiet ? "transparent"
                   : (cardButton.hovered ? Theme.hoverFill : Theme.controlFill)
            border.color: cardButton.filled ? Theme.accent : cardButton.quiet ? "transparent" : Theme.border
            FocusRing { shown: cardButton.visualFocus; targetRadius: 7 }
        }
        contentItem: Text {
            id: buttonText
            text: cardButton.label
            color: cardButton.filled ? Theme.textOnAccent : cardButton.quiet ? Theme.mutedText : Theme.text
            font.pixelSize: Theme.bodyPixelSize
            font.weight: cardButton.filled ? Font.DemiBold : Font.Normal
            font.underline: cardButton.quiet && cardButton.hovered
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    component Moving: NumberAnimation {
        duration: 300
        easing.type: Easing.OutCubic
    }

    MouseArea {
        objectName: "tourClickBlocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    // The dimmed window around the spotlight (four bands), then the glow ring on it.
    Item {
        objectName: "tourSpotlight"
        x: overlay.spot.x
        y: overlay.spot.y
        width: overlay.spot.width
        height: overlay.spot.height
        Behavior on x { Moving {} }
        Behavior on y { Moving {} }
        Behavior on width { Moving {} }
        Behavior on height { Moving {} }

        Rectangle {
            x: -parent.x
            y: -parent.y
            width: overlay.width
            height: Math.max(0, parent.y)
            color: overlay.dim
        }
        Rectangle {
            x: -parent.x
            y: parent.height
            width: overlay.width
            height: Math.max(0, overlay.height - parent.y - parent.height)
            color: overlay.dim
        }
        Rectangle {
            x: -parent.x
            width: Math.max(0, parent.x)
            height: parent.height
            color: overlay.dim
        }
        Rectangle {
            x: parent.width
            width: Math.max(0, overlay.width - parent.x - parent.width)
            height: parent.height
            color: overlay.dim
        }
        Rectangle {
            visible: parent.width > 0
            anchors.fill: parent
            anchors.margins: -6
            radius: 16
            color: "transparent"
            border.width: 6
            border.color: Qt.rgba(79 / 255, 209 / 255, 1, 0.28)
        }
        Rectangle {
            visible: parent.width > 0
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: Theme.accent
        }
    }

    // Behind the card, so only its two outer edges show.
    Rectangle {
        objectName: "tourCaret"
        visible: overlay.tour.caretEdge.length > 0
        width: 12
        height: 12
        rotation: 45
        color: Theme.panelBackground
        border.color: Theme.accent
        border.width: 1
        readonly property string edge: overlay.tour.caretEdge
        x: edge === "left" ? card.x - 6
           : edge === "right" ? card.x + card.width - 6
           : card.x + overlay.tour.caretOffset
        y: edge === "top" ? card.y - 6
           : edge === "bottom" ? card.y + card.height - 6
           : card.y + overlay.tour.caretOffset
    }

    Rectangle {
        id: card
        objectName: "tourTooltip"
        x: overlay.tour.card.x
        y: overlay.tour.card.y
        width: overlay.tour.card.width
        height: content.implicitHeight + 32
        Behavior on x { Moving {} }
        Behavior on y { Moving {} }
        color: Qt.rgba(12 / 255, 18 / 255, 32 / 255, 0.98)
        radius: 12
        border.color: Theme.accent
        border.width: 1
        onHeightChanged: overlay.tour.cardHeight = height
        Component.onCompleted: overlay.tour.cardHeight = height

        Column {
            id: content
            x: 18
            y: 16
            width: parent.width - 36
            spacing: 8

            Item {
                width: parent.width
                height: 24
                Text {
                    objectName: "tourStepCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.tour.stepCount
                    color: Theme.mutedText
                    font.pixelSize: 10
                    font.letterSpacing: 0.8
                    font.capitalization: Font.AllUppercase
                }
                IconButton {
                    objectName: "tourCloseBtn"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    size: 24
                    glyph: "✕"
                    glyphPixelSize: 12
                    accessibleName: overlay.tx.tour_close
                    onClicked: overlay.tour.close()
                }
            }
            Text {
                objectName: "tourTitle"
                width: parent.width
                text: overlay.tour.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "tourBody"
                width: parent.width
                text: overlay.tour.body
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 12
                lineHeight: 1.15
                wrapMode: Text.Wrap
            }
            Item {
                width: parent.width
                height: 30
                CardButton {
                    objectName: "tourSkipBtn"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    label: overlay.tx.tour_skip
                    quiet: true
                    onClicked: overlay.tour.close()
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    CardButton {
                        objectName: "tourBackBtn"
                        label: overlay.tx.tour_back
                        enabled: overlay.tour.backEnabled
                        onClicked: overlay.tour.back()
                    }
                    CardButton {
                        objectName: "tourNextBtn"
                        label: overlay.tour.nextText
                        filled: true
                        onClicked: overlay.tour.next()
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// A modal dialog: dims the window, shows a centred card with a sticky header, takes keyboard
// focus onto its close button, keeps Tab and Shift+Tab inside, closes on Escape or a click on
// the dimmed area, and gives focus back to the control that had it before.
FocusScope {
    id: dialog

    property string title
    property string titleName: ""
    property string closeName: ""
    property string closeText: "Close"
    property string bodyName: ""
    property bool open: false
    // Set at the first opening and kept: a body made on demand (a Loader) stays made.
    property bool everOpened: false
    property real cardWidth: 560
    property real cardMaxHeight: Math.min(height * 0.8, 720)
    default property alias content: body.data
    property Item opener: null
    readonly property alias bodyColumn: body

    signal closeRequested

    function scrollToTop() {
        flick.contentY = 0
    }

    anchors.fill: parent
    visible: open
    z: 200

    onOpenChanged: {
        if (open) {
            everOpened = true
            opener = Window.activeFocusItem
            closeButton.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            const back = opener
            opener = null
            if (back) back.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    FocusTrap {
        scope: card
        active: dialog.open
    }

    Keys.onEscapePressed: dialog.closeRequested()
    // Page Up and Down scroll the body from any control of the dialog, the close button included.
    Keys.onPressed: event => Scrolling.key(flick, event)

    Rectangle {
        anchors.fill: parent
        color: Theme.modalDim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: dialog.closeRequested()
            onWheel: wheel => wheel.accepted = true
        }
    }

    PanelCard {
        id: card
        anchors.centerIn: parent
        scrollBody: flick
        width: Math.min(dialog.cardWidth, dialog.width - 32)
        height: Math.min(dialog.cardMaxHeight, header.height + body.implicitHeight + 2 * Theme.panelPadding)

        // Clicks on the card never reach the dimmed area.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Item {
            id: header
            width: parent.width
            height: 48
            Text {
                objectName: dialog.titleName
                anchors.left: parent.left
                anchors.leftMargin: Theme.panelPadding + 4
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                color: Theme.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            IconButton {
                id: closeButton
                objectName: dialog.closeName
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                size: 26
                glyph: "✕"
                glyphPixelSize: 13
                accessibleName: dialog.closeText
                onClicked: dialog.closeRequested()
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.rule
            }
        }

        Flickable {
            id: flick
            objectName: dialog.bodyName
            anchors.top: header.bottom
            anchors.topMargin: Theme.panelPadding
            anchors.bottom: parent.bottom
            anchors.bottomMargin: Theme.panelPadding
            x: Theme.panelPadding + 4
            width: parent.width - 2 * x
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                width: 6
            }

            Column {
                id: body
                width: parent.width
                spacing: 10
            }
        }
    }
}

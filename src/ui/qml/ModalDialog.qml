import QtQuick
import QtQuick.Controls.Basic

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
    property real cardWidth: 560
    property real cardMaxHeight: Math.min(height * 0.8, 720)
    default property alias content: body.data
    property Item opener: null
    readonly property alias bodyColumn: body

    signal closeRequested

    anchors.fill: parent
    visible: open
    z: 200

    onOpenChanged: {
        if (open) {
            opener = Window.activeFocusItem
            closeButton.forceActiveFocus(Qt.OtherFocusReason)
        } else {
            const back = opener
            opener = null
            if (back) back.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    // Visible, enabled, tab-reachable controls inside the card, in tree order.
    function focusables() {
        const out = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || !child.enabled) continue
                if (child.activeFocusOnTab) out.push(child)
                walk(child)
            }
        }
        walk(card)
        return out
    }

    function cycleFocus(backward) {
        const items = focusables()
        if (items.length === 0) return
        let index = items.findIndex(item => item.activeFocus)
        if (index < 0) index = backward ? 0 : items.length - 1
        const next = (index + (backward ? items.length - 1 : 1)) % items.length
        items[next].forceActiveFocus(backward ? Qt.BacktabFocusReason : Qt.TabFocusReason)
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            cycleFocus(event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier))
            event.accepted = true
        } else if (event.key === Qt.Key_Escape) {
            dialog.closeRequested()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.modalDim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: dialog.closeRequested()
            onWheel: wheel => wheel.accepted = true
        }
    }

    PanelCard {
        id: card
        anchors.centerIn: parent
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

            Column {
                id: body
                width: parent.width
                spacing: 10
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The panel-styled drop-down list in front of a choice list, which stays the single source of
// truth for the value and the option texts. The option list opens upward (or downward), rows
// react on press, and the keyboard works as in a native list: Up, Down, Enter and Space open
// it; while open Escape closes, Up and Down move with wrap-around, Home and End jump, Enter and
// Space choose. Choosing the selected option again closes the list; the choice list decides
// whether that is a change (a live window is loaded again).
Item {
    id: select

    required property ChoiceList choice
    // Where the option list is drawn: the shell's top layer, so nothing clips or covers it.
    required property Item menuLayer
    property bool opensDown: false
    property string accessibleName
    property int activeIndex: -1
    property bool open: false
    readonly property string selectId: choice.listId
    readonly property int rowHeight: 28

    objectName: selectId + "Wrap"
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    function setOpen(value) {
        if (value === open) return
        if (value) {
            activeIndex = choice.currentIndex >= 0 ? choice.currentIndex : 0
            placeMenu()
            open = true
            list.positionViewAtIndex(activeIndex, ListView.Center)
            Qt.callLater(placeMenu)
        } else {
            open = false
            activeIndex = -1
        }
    }

    function setActive(i) {
        activeIndex = i
        if (i >= 0) list.positionViewAtIndex(i, ListView.Contain)
    }

    function chooseOption(i) {
        choice.choose(i)
        setOpen(false)
        button.forceActiveFocus(Qt.OtherFocusReason)
    }

    function onKey(event) {
        const n = choice.count
        const k = event.key
        if (!open) {
            if (k === Qt.Key_Up || k === Qt.Key_Down || k === Qt.Key_Return || k === Qt.Key_Enter
                    || k === Qt.Key_Space) {
                setOpen(true)
                event.accepted = true
            }
            return
        }
        if (k === Qt.Key_Escape) setOpen(false)
        else if (k === Qt.Key_Down) setActive((activeIndex + 1) % n)
        else if (k === Qt.Key_Up) setActive((activeIndex - 1 + n) % n)
        else if (k === Qt.Key_Home) setActive(0)
        else if (k === Qt.Key_End) setActive(n - 1)
        else if (k === Qt.Key_Return || k === Qt.Key_Enter || k === Qt.Key_Space) {
            if (activeIndex >= 0) chooseOption(activeIndex)
        } else return
        event.accepted = true
    }

    function placeMenu() {
        const layer = menuLayer
        const p = button.mapToItem(layer, 0, 0)
        const widest = Math.max(button.width, list.widestRow + 24)
        menu.width = Math.min(widest, layer.width - 32)
        menu.height = Math.min(choice.count * rowHeight + 8, Math.min(layer.height * 0.52, 340))
        menu.x = Math.max(16, Math.min(p.x, layer.width - menu.width - 16))
        menu.y = opensDown ? p.y + button.height + 6 : Math.max(8, p.y - menu.height - 6)
    }

    Connections {
        target: select.menuLayer
        function onWidthChanged() { if (select.open) select.placeMenu() }
        function onHeightChanged() { if (select.open) select.placeMenu() }
    }

    AbstractButton {
        id: button
        objectName: select.selectId + "Btn"
        anchors.fill: parent
        implicitWidth: Math.min(320, label.implicitWidth + 40)
        implicitHeight: 30
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.name: select.accessibleName
        Accessible.role: Accessible.ComboBox
        Keys.priority: Keys.BeforeItem
        Keys.onPressed: event => select.onKey(event)
        onClicked: select.setOpen(!select.open)

        background: Rectangle {
            radius: 8
            color: button.hovered || select.open ? Theme.hoverFill : Theme.controlFill
            border.color: select.open ? Theme.accent : Theme.border
            FocusRing {
                shown: button.visualFocus
                targetRadius: 8
            }
        }
        contentItem: Item {
            Text {
                id: label
                objectName: select.selectId + "Label"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: arrow.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: select.choice.currentText
                color: Theme.text
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Text {
                id: arrow
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "▾"
                color: Theme.mutedText
                font.pixelSize: 11
                rotation: (select.open !== select.opensDown) ? 180 : 0
            }
        }
    }

    Rectangle {
        id: menu
        objectName: select.selectId + "Menu"
        parent: select.menuLayer
        visible: select.open
        z: 1000
        color: Theme.panelBackground
        radius: Theme.panelRadius
        border.color: Theme.border

        ListView {
            id: list
            objectName: select.selectId + "List"
            property real widestRow: 0
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: select.choice.texts
            currentIndex: select.activeIndex
            highlightFollowsCurrentItem: false
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Rectangle {
                id: row
                required property int index
                required property string modelData
                readonly property bool selected: index === select.choice.currentIndex
                readonly property bool highlighted: index === select.activeIndex
                width: ListView.view.width
                height: select.rowHeight
                radius: 6
                color: highlighted ? Theme.hoverFill : "transparent"
                Component.onCompleted: list.widestRow = Math.max(list.widestRow, rowText.implicitWidth + check.width + 16)

                Text {
                    id: rowText
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: check.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData
                    color: row.selected || row.highlighted ? Theme.accent : Theme.text
                    font.pixelSize: 12
                    font.weight: row.selected ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                Text {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.selected ? "✓" : ""
                    width: 14
                    color: Theme.accent
                    font.pixelSize: 12
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: select.activeIndex = row.index
                    // On press, not on release: the outside-click rule must not close the list first.
                    onPressed: select.chooseOption(row.index)
                }
            }
        }
    }
}

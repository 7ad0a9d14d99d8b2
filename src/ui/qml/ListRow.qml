import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// One row of a list in the list panel: a 34-pixel lead column (a magnitude in its depth colour or
// a volcano's ▲), the name or place cut with an ellipsis, and on the right a date or year that
// never shrinks. The row map is described in ListsModel.h; texts from outside are plain text.
AbstractButton {
    id: row

    required property var modelData

    width: ListView.view ? ListView.view.width - 8 : 0
    height: 24
    // The list is the Tab stop; the row is its current row or not.
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    readonly property bool keyCurrent: ListView.isCurrentItem && ListView.view !== null && ListView.view.activeFocus
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    Accessible.role: Accessible.ListItem
    Accessible.name: modelData.tooltip
    Accessible.selected: ListView.isCurrentItem
    // Place and volcano names come from outside: never read as markup.
    PlainToolTip {
        objectName: "listRowTip"
        visible: row.hovered
        delay: 500
        text: row.modelData.tooltip
    }
    background: Rectangle {
        radius: 6
        color: row.hovered || row.keyCurrent ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
        border.width: row.keyCurrent ? Theme.focusRingWidth : 0
        border.color: Theme.accent
    }
    contentItem: Item {
        Text {
            id: lead
            width: 34
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.lead
            textFormat: Text.PlainText
            color: row.modelData.leadColor
            font.pixelSize: 11
            font.bold: true
        }
        Text {
            anchors.left: lead.right
            anchors.right: side.left
            anchors.rightMargin: side.text.length > 0 ? 6 : 0
            anchors.verticalCenter: parent.verticalCenter
            objectName: "listRowLabel"
            text: row.modelData.label
            textFormat: Text.PlainText
            color: row.modelData.muted ? Theme.mutedText : Theme.text
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        Text {
            id: side
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.modelData.side
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 10
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The list panel: the list picker and the four lists, of which the chosen one shows. An empty
// period says so under the picker, which stays in reach of the other lists.
PanelCard {
    id: panel

    required property StatsModel stats
    required property LanguageModel language
    required property Item menuLayer
    property bool narrow: false
    readonly property var tx: language.texts
    readonly property string chosenList: stats.listChoice.currentValue
    readonly property alias listSelect: picker

    signal closeRequested

    Item {
        id: header
        x: Theme.panelPadding
        y: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        height: 30
        PanelSelect {
            id: picker
            anchors.left: parent.left
            anchors.right: closeButton.visible ? closeButton.left : parent.right
            anchors.rightMargin: closeButton.visible ? 8 : 0
            height: 30
            choice: panel.stats.listChoice
            menuLayer: panel.menuLayer
            opensDown: true
            accessibleName: panel.tx.recent_list_select_aria
        }
        IconButton {
            id: closeButton
            objectName: "recentPanelClose"
            visible: panel.narrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            glyph: "✕"
            glyphPixelSize: 13
            accessibleName: panel.tx.license_close
            onClicked: panel.closeRequested()
        }
    }
    Text {
        id: caption
        anchors.top: header.bottom
        anchors.topMargin: 6
        x: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        visible: panel.chosenList === "quakes"
        text: panel.tx.recent_window
        color: Theme.mutedText
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }

    RowList {
        id: recentList
        objectName: "recentList"
        anchors.top: caption.visible ? caption.bottom : header.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.panelPadding - 4
        x: 6
        width: parent.width - 12
        visible: panel.chosenList === "quakes"
        model: panel.stats.recentRows
        accessibleName: panel.stats.listChoice.currentText

        delegate: ListRow {
            onClicked: panel.stats.focusRow(modelData.index)
        }
    }

    Text {
        objectName: "recentEmpty"
        anchors.top: caption.bottom
        anchors.topMargin: 12
        x: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        visible: recentList.visible && recentList.count === 0 && !panel.stats.loading
                 && !panel.stats.failureShown
        text: panel.tx.recent_empty
        color: Theme.mutedText
        font.pixelSize: Theme.bodyPixelSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    // The catalogue lists: each row turns the globe to its quake or volcano.
    Repeater {
        model: [{ listId: "historical_quakes", name: "historicalQuakeList", rows: "historicalQuakeRows" },
                { listId: "volcanoes", name: "volcanoList", rows: "volcanoRows" },
                { listId: "historical_eruptions", name: "historicalEruptionList", rows: "eruptionRows" }]
        delegate: RowList {
            id: list
            required property var modelData
            objectName: modelData.name
            // Where the caption starts, under the picker (`header` here would be the view's own).
            anchors.top: caption.top
            anchors.bottom: panel.bottom
            anchors.bottomMargin: Theme.panelPadding - 4
            x: 6
            width: panel.width - 12
            visible: panel.chosenList === modelData.listId
            model: panel.stats.lists[modelData.rows]
            accessibleName: panel.stats.listChoice.currentText
            delegate: ListRow {
                onClicked: panel.stats.lists.activate(list.modelData.listId, modelData.index)
            }
        }
    }
}

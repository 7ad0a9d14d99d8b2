import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The list panel: the list picker and the four lists, of which the chosen one shows. Hidden
// while the chosen list has nothing to show.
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

    ListView {
        id: recentList
        objectName: "recentList"
        anchors.top: caption.visible ? caption.bottom : header.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.panelPadding - 4
        x: 6
        width: parent.width - 12
        visible: panel.chosenList === "quakes"
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.stats.recentRows
        spacing: 1
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            width: 6
        }

        delegate: AbstractButton {
            id: row
            required property var modelData
            width: ListView.view.width - 8
            height: 24
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4
            Accessible.name: modelData.tooltip
            PlainToolTip {
                objectName: "recentRowTip"
                visible: row.hovered
                delay: 500
                text: row.modelData.tooltip
            }
            onClicked: panel.stats.focusRow(modelData.index)
            background: Rectangle {
                radius: 6
                color: row.hovered || row.activeFocus ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                border.width: row.visualFocus ? 1 : 0
                border.color: Theme.accent
            }
            contentItem: Item {
                Text {
                    id: mag
                    width: 34
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.magText
                    textFormat: Text.PlainText
                    color: row.modelData.color
                    font.pixelSize: 11
                    font.bold: true
                }
                Text {
                    anchors.left: mag.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "recentRowPlace"
                    text: row.modelData.place
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }
    }

    // Filled by the historical catalogue and the volcano feeds.
    ListView {
        objectName: "historicalQuakeList"
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        x: 6
        width: parent.width - 12
        clip: true
        visible: panel.chosenList === "historical_quakes"
    }
    ListView {
        objectName: "volcanoList"
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        x: 6
        width: parent.width - 12
        clip: true
        visible: panel.chosenList === "volcanoes"
    }
    ListView {
        objectName: "historicalEruptionList"
        anchors.top: header.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        x: 6
        width: parent.width - 12
        clip: true
        visible: panel.chosenList === "historical_eruptions"
    }
}

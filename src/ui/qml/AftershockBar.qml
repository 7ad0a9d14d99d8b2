import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The aftershock replay's bar: a pill at the top of the window with the replay's progress (also
// told to screen readers) and its two buttons, Replay and Back to live. Hidden without a replay.
Rectangle {
    id: bar

    // The application's AftershockBarModel.
    required property AftershockBarModel model
    required property LanguageModel language
    readonly property var tx: language.texts
    property real maxWidth: 600

    visible: model !== null && model.shown
    width: Math.min(maxWidth, row.implicitWidth + 24)
    height: 34
    radius: height / 2
    color: Qt.rgba(0x0a / 255, 0x16 / 255, 0x28 / 255, 0.94)
    border.width: 1
    border.color: Theme.accent

    // The bar keeps the pointer from the globe underneath.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    component BarButton: Button {
        id: button
        font.pixelSize: 11
        font.weight: Font.DemiBold
        padding: 4
        leftPadding: 10
        rightPadding: 10
        Accessible.name: text
        contentItem: Text {
            text: button.text
            font: button.font
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 10
            color: button.hovered ? Qt.rgba(0x4f / 255, 0xd1 / 255, 1, 0.12) : "transparent"
            border.color: button.visualFocus ? Theme.text : Theme.accent
            border.width: 1
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        Text {
            objectName: "aftershockBarText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, bar.maxWidth - 24 - (replayButton.visible ? replayButton.width + 10 : 0)
                            - exitButton.width - 10)
            text: bar.model ? bar.model.text : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
            font.pixelSize: 12
            Accessible.role: Accessible.StatusBar
            Accessible.name: text
        }
        BarButton {
            id: replayButton
            objectName: "aftershockReplay"
            visible: bar.model !== null && bar.model.canReplay
            anchors.verticalCenter: parent.verticalCenter
            text: bar.tx.aftershock_replay
            onClicked: bar.model.requestReplay()
        }
        BarButton {
            id: exitButton
            objectName: "aftershockExit"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.tx.aftershock_exit
            onClicked: bar.model.requestExit()
        }
    }
}

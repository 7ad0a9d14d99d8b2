import QtQuick
import Vellora.Ui

// The day-by-day player: direction, pause and latest-day buttons and the speed choice.
PanelCard {
    id: player

    required property LanguageModel language
    required property TimelineModel timeline
    property bool narrow: false
    readonly property var tx: language.texts

    implicitWidth: row.implicitWidth + 2 * Theme.panelPadding
    implicitHeight: row.implicitHeight + 12

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        IconButton {
            objectName: "playReverse"
            size: 32
            glyph: "◀"
            glyphPixelSize: 11
            active: player.timeline.playDirection < 0
            accessibleName: player.tx.play_reverse_title
            onClicked: player.timeline.playReverse()
        }
        IconButton {
            objectName: "playPause"
            size: 32
            glyph: "❚❚"
            glyphPixelSize: 10
            enabled: player.timeline.playDirection !== 0
            opacity: enabled ? 1 : 0.3
            accessibleName: player.tx.play_pause_title
            onClicked: player.timeline.pause()
        }
        IconButton {
            objectName: "playForward"
            size: 32
            glyph: "▶"
            glyphPixelSize: 11
            active: player.timeline.playDirection > 0
            accessibleName: player.tx.play_forward_title
            onClicked: player.timeline.playForward()
        }
        IconButton {
            objectName: "playLatest"
            size: 32
            glyph: "⏭"
            glyphPixelSize: 12
            accessibleName: player.tx.play_latest_title
            onClicked: player.timeline.playLatest()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            text: player.tx.speed_label
            color: Theme.mutedText
            font.pixelSize: Theme.smallPixelSize
        }
        Repeater {
            model: [1, 2, 3, 4]
            delegate: IconButton {
                required property int modelData
                objectName: "speed" + modelData
                size: 28
                glyph: modelData + "x"
                glyphPixelSize: 11
                active: player.timeline.playSpeed === modelData
                accessibleName: player.tx.speed_label + " " + modelData + "x"
                onClicked: player.timeline.chooseSpeed(modelData)
            }
        }
    }
}

import QtQuick
import Vellora.Ui

// The day-by-day player: direction, pause and latest-day buttons and the speed choice.
PanelCard {
    id: player

    required property LanguageModel language
    property bool narrow: false
    readonly property var tx: language.texts

    implicitWidth: row.implicitWidth + 2 * Theme.panelPadding
    implicitHeight: row.implicitHeight + 12

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        IconButton { objectName: "playReverse"; size: 30; glyph: "◀"; glyphPixelSize: 11; accessibleName: player.tx.play_reverse_title }
        IconButton { objectName: "playPause"; size: 30; glyph: "❚❚"; glyphPixelSize: 10; accessibleName: player.tx.play_pause_title }
        IconButton { objectName: "playForward"; size: 30; glyph: "▶"; glyphPixelSize: 11; accessibleName: player.tx.play_forward_title }
        IconButton { objectName: "playLatest"; size: 30; glyph: "⏭"; glyphPixelSize: 12; accessibleName: player.tx.play_latest_title }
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
                size: 30
                glyph: modelData + "x"
                glyphPixelSize: 11
                active: modelData === 1
                accessibleName: player.tx.speed_label + " " + modelData + "x"
            }
        }
    }
}

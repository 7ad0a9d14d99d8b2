import QtQuick
import Vellora.Ui

// The statistics card: the largest quake of what is drawn, then the status line, the selected
// period and the average depth.
PanelCard {
    id: card

    required property StatsModel stats
    required property LanguageModel language
    readonly property var tx: language.texts

    implicitHeight: column.implicitHeight + 2 * Theme.panelPadding

    component Caption: Text {
        color: Theme.mutedText
        font.pixelSize: Theme.smallPixelSize
        style: Text.Raised
        styleColor: Theme.textShadow
    }

    Column {
        id: column
        x: Theme.panelPadding
        y: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        spacing: 6

        Column {
            objectName: "stat-max-block"
            width: parent.width
            spacing: 2
            Caption { text: card.tx.stat_max_label }
            Text {
                objectName: "statMax"
                width: parent.width
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodyPixelSize + 1
                color: Theme.text
                style: Text.Raised
                styleColor: Theme.textShadow
                function escaped(s) {
                    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
                text: card.stats.statMaxPlace.length > 0
                      ? "<b><font color='" + Theme.accent + "'>" + card.stats.statMaxMag + "</font></b> · <b>"
                        + escaped(card.stats.statMaxPlace) + "</b>"
                      : card.stats.statMaxMag
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.rule }
        Column {
            objectName: "tl-period-block"
            width: parent.width
            spacing: 3
            Text {
                objectName: "status"
                width: parent.width
                text: card.stats.statusText
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.smallPixelSize
                wrapMode: Text.Wrap
                style: Text.Raised
                styleColor: Theme.textShadow
            }
            Row {
                width: parent.width
                spacing: 6
                visible: card.stats.periodLabel.length > 0
                Caption { text: card.tx.period_label }
                Text {
                    objectName: "periodLabel"
                    width: parent.width - x
                    text: card.stats.periodLabel
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.smallPixelSize
                    wrapMode: Text.Wrap
                }
            }
            Row {
                spacing: 6
                Caption { text: card.tx.depth_label }
                Text {
                    objectName: "statDepth"
                    text: card.stats.statDepth
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.smallPixelSize
                }
            }
        }
    }
}

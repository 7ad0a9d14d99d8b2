import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// A load the user asked for failed: what failed, in the user's language, and the ways on — the
// same load again, or the built-in historical earthquakes, which need no network. The next load
// that succeeds takes it away.
PanelCard {
    id: card

    required property StatsModel stats
    required property LanguageModel language
    readonly property var tx: language.texts

    visible: stats.failureShown
    implicitHeight: content.implicitHeight + 2 * Theme.panelPadding
    border.color: Theme.danger
    Accessible.role: Accessible.AlertMessage
    Accessible.name: tx.load_failed_title + ". " + stats.failureText

    component CardButton: Button {
        id: button
        font.pixelSize: 12
        font.weight: Font.DemiBold
        padding: 6
        leftPadding: 12
        rightPadding: 12
        Accessible.name: text
        contentItem: Text {
            text: button.text
            font: button.font
            color: Theme.accent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: button.hovered ? Theme.hoverFill : Theme.controlFill
            border.color: Theme.accent
            FocusRing {
                shown: button.visualFocus
                targetRadius: 8
            }
        }
    }

    Column {
        id: content
        x: Theme.panelPadding
        y: Theme.panelPadding
        width: card.width - 2 * Theme.panelPadding
        spacing: 8

        Text {
            objectName: "loadFailureTitle"
            width: parent.width
            text: "⚠️ " + card.tx.load_failed_title
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "loadFailureText"
            width: parent.width
            text: card.stats.failureText
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Flow {
            width: parent.width
            spacing: 8
            CardButton {
                objectName: "loadRetry"
                text: card.tx.load_retry
                onClicked: card.stats.retryLoad()
            }
            CardButton {
                objectName: "loadFailureCatalogue"
                text: card.tx.load_failed_catalogue
                onClicked: card.stats.showHistoricalQuakes()
            }
        }
    }
}

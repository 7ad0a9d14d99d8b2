import QtQuick
import Vellora.Ui
import QtQuick.Controls.Basic

// The guides panel's rows: a note, then one link per guide (its title and summary); a link opens
// the guide in its dialog.
Column {
    id: content

    required property GuideModel guides
    required property LanguageModel language
    readonly property var tx: language.texts

    width: parent ? parent.width : 0
    // As the panel's own column spaces its rows.
    spacing: 12

    Text {
        width: parent.width
        text: content.tx.guides_note
        color: Theme.mutedText
        font.pixelSize: Theme.smallPixelSize
        wrapMode: Text.Wrap
    }
    Column {
        objectName: "guidesList"
        width: parent.width
        spacing: 6
        Repeater {
            model: content.guides.cards
            delegate: AbstractButton {
                id: guideLink
                required property var modelData
                objectName: "guideLink_" + modelData.slug
                width: parent.width
                implicitHeight: guideLinkText.implicitHeight + 6
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Link
                Accessible.name: modelData.title
                onClicked: content.guides.openGuide(modelData.slug)
                contentItem: Column {
                    id: guideLinkText
                    Text {
                        width: guideLink.width
                        text: guideLink.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: Theme.bodyPixelSize
                        font.underline: guideLink.hovered
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: guideLink.width
                        text: guideLink.modelData.summary
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        font.pixelSize: Theme.smallPixelSize
                        wrapMode: Text.Wrap
                    }
                }
                FocusRing { shown: guideLink.visualFocus; targetRadius: 3 }
            }
        }
    }
}

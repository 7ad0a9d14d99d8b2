import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The support panel's body: why support matters, the donation link and its address, and the
// share buttons with the line that confirms a copy.
Column {
    id: support

    required property SupportModel model
    required property LanguageModel language
    readonly property var tx: language.texts

    width: parent ? parent.width : 0
    spacing: 8

    Repeater {
        model: ["support_p1", "support_p2"]
        delegate: Text {
            required property string modelData
            width: support.width
            text: support.tx[modelData]
            textFormat: Text.StyledText
            color: Theme.text
            font.pixelSize: 12
            lineHeight: 1.15
            wrapMode: Text.Wrap
        }
    }
    Button {
        id: cta
        objectName: "supportCta"
        text: "☕  " + support.tx.support_cta
        palette.button: "#ffdd00"
        palette.buttonText: "#1a1300"
        font.pixelSize: Theme.bodyPixelSize
        font.weight: Font.DemiBold
        onClicked: support.model.openDonation()
        FocusRing { shown: cta.visualFocus; targetRadius: 4 }
    }
    Text {
        objectName: "supportAddress"
        width: support.width
        text: support.model.donationAddress
        textFormat: Text.PlainText
        color: Theme.mutedText
        font.pixelSize: Theme.smallPixelSize
        wrapMode: Text.WrapAnywhere
    }

    Text {
        topPadding: 6
        text: support.tx.share_heading
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Flow {
        objectName: "shareButtons"
        width: support.width
        spacing: 8
        Repeater {
            model: support.model.channels
            delegate: AbstractButton {
                id: shareButton
                required property var modelData
                readonly property string label: modelData.key === "copy" ? support.tx.share_copy : modelData.label
                objectName: "share_" + modelData.key
                implicitWidth: 30
                implicitHeight: 30
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: label
                ToolTip.visible: hovered
                ToolTip.text: label
                ToolTip.delay: 400
                onClicked: support.model.share(modelData.key)
                background: Rectangle {
                    radius: 15
                    color: shareButton.modelData.colour
                    border.color: shareButton.hovered ? Theme.accent : Qt.rgba(1, 1, 1, 0.15)
                    FocusRing { shown: shareButton.visualFocus; targetRadius: 15 }
                }
                contentItem: Text {
                    text: ({ whatsapp: "W", x: "𝕏", facebook: "f", linkedin: "in", telegram: "➤",
                             reddit: "r", email: "✉", copy: "⧉" })[shareButton.modelData.key]
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
    Text {
        objectName: "shareCopied"
        visible: support.model.noticeShown
        width: support.width
        text: support.tx[support.model.noticeKey]
        color: "#7ee787"
        font.pixelSize: Theme.smallPixelSize
        wrapMode: Text.Wrap
    }
}

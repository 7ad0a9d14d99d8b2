import QtQuick
import Vellora.Ui

// The dialog the headset button opens when no session can start: what headset mode needs, how
// to get it, and why the last start failed as the runtime said it.
ModalDialog {
    id: notice

    // Null in previews without the application: then no failure line.
    required property HeadsetModel headset
    required property LanguageModel language
    readonly property var tx: language.texts

    title: tx.xr_notice_title
    closeName: "xrCloseBtn"
    closeText: tx.help_close

    Repeater {
        model: ["xr_notice_body", "xr_notice_how", "xr_notice_links"]
        delegate: Text {
            required property string modelData
            width: parent.width
            text: notice.tx[modelData]
            textFormat: Text.StyledText
            color: Theme.text
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
    // Why the last start failed (plain text); empty without an error.
    Text {
        objectName: "xrErr"
        width: parent.width
        text: notice.headset ? notice.headset.errorLine : ""
        visible: text.length > 0
        textFormat: Text.PlainText
        color: Theme.mutedText
        opacity: 0.8
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}

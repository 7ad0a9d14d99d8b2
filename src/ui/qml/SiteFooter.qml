import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The footer: the ownership notice and the link to the legal notice.
Rectangle {
    id: footer

    required property LanguageModel language
    property bool narrow: false
    readonly property var tx: language.texts

    signal licenseRequested

    color: Theme.windowBackground
    implicitHeight: Math.max(Theme.footerMinHeight, row.implicitHeight + 10)

    Flow {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 12
        width: parent.width - 24
        spacing: 10
        Text {
            text: footer.tx.footer_copyright
            color: Theme.mutedText
            font.pixelSize: footer.narrow ? 10 : 11
        }
        AbstractButton {
            id: licenseLink
            objectName: "licenseLink"
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            implicitWidth: linkText.implicitWidth
            implicitHeight: linkText.implicitHeight
            onClicked: footer.licenseRequested()
            contentItem: Text {
                id: linkText
                text: footer.tx.license_title
                color: Theme.accent
                font.pixelSize: footer.narrow ? 10 : 11
                font.underline: licenseLink.hovered
            }
            FocusRing {
                shown: licenseLink.visualFocus
                targetRadius: 3
            }
        }
    }
}

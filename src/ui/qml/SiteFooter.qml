import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The footer: the ownership notice, the link to the legal notice and the handling hint.
Rectangle {
    id: footer

    required property LanguageModel language
    property bool narrow: false
    readonly property var tx: language.texts

    signal licenseRequested

    color: Theme.windowBackground
    implicitHeight: Math.max(Theme.footerMinHeight, row.implicitHeight + 10)

    PointerShield {}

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
            Accessible.role: Accessible.Link
            Accessible.name: footer.tx.license_title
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

    // How the globe is handled, at the right end of the footer where it never covers the view.
    Text {
        objectName: "footer-hint"
        visible: !footer.narrow && width > 60
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width - row.x - row.childrenRect.width - 36)
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        text: footer.tx.footer_hint
        color: Theme.mutedText
        font.pixelSize: 11
    }
}

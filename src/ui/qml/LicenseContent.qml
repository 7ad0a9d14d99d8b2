import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The legal notice's body: the summary, the note that the English text binds, a row of language
// tabs, the licence terms of the chosen tab, the data credits and the contact line. Its texts
// follow the chosen tab, not the interface language.
Column {
    id: notice

    required property LicenseModel license
    readonly property string ownerSite: "https://vellora.app"

    width: parent ? parent.width : 0
    spacing: 10

    Text {
        objectName: "licenseSummary"
        width: parent.width
        text: notice.license.summary
        textFormat: Text.StyledText
        color: Theme.text
        font.pixelSize: 12
        lineHeight: 1.15
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "licenseAuthoritative"
        width: parent.width
        text: notice.license.authoritative
        textFormat: Text.PlainText
        color: Theme.mutedText
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    Flow {
        objectName: "licenseTabs"
        width: parent.width
        spacing: 6
        Repeater {
            model: notice.license.tabs
            delegate: AbstractButton {
                id: tab
                required property var modelData
                readonly property bool current: notice.license.lang === modelData.code
                objectName: "licenseTab_" + modelData.code
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                checkable: false
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: current
                implicitWidth: label.implicitWidth + 18
                implicitHeight: 26
                onClicked: notice.license.setLicenseLang(modelData.code)
                background: Rectangle {
                    radius: 6
                    color: tab.current ? Theme.accent : (tab.hovered ? Theme.hoverFill : Theme.controlFill)
                    border.color: tab.current ? Theme.accent : Theme.border
                    FocusRing { shown: tab.visualFocus; targetRadius: 6 }
                }
                contentItem: Text {
                    id: label
                    text: tab.modelData.label
                    color: tab.current ? Theme.textOnAccent : Theme.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Repeater {
        model: notice.license.tabs
        delegate: Text {
            required property var modelData
            objectName: modelData.name
            visible: notice.license.lang === modelData.code
            width: notice.width
            // Read only when first shown: the English licence is long.
            text: visible || loaded ? notice.license.licenseText(modelData.code) : ""
            property bool loaded: false
            onVisibleChanged: if (visible) loaded = true
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 12
            lineHeight: 1.1
            wrapMode: Text.Wrap
        }
    }

    Text {
        text: notice.license.creditsHeading
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Text {
        objectName: "licenseCredits"
        width: parent.width
        text: notice.license.credits
        textFormat: Text.MarkdownText
        color: Theme.mutedText
        linkColor: Theme.accent
        font.pixelSize: 11
        wrapMode: Text.Wrap
        onLinkActivated: (link) => ExternalLinks.open(link)
    }

    Text {
        objectName: "licenseContact"
        width: parent.width
        text: notice.license.contact + " <a href=\"" + notice.ownerSite + "\">vellora.app</a>"
        textFormat: Text.StyledText
        color: Theme.mutedText
        linkColor: Theme.accent
        font.pixelSize: 12
        wrapMode: Text.Wrap
        onLinkActivated: (link) => ExternalLinks.open(link)
    }
}

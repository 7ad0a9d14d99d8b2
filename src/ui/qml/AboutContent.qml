import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The About text, its data sources, and links to the guides and the legal notice.
Column {
    id: about

    required property LanguageModel language
    property bool showGuidesLink: false
    readonly property var tx: language.texts

    signal licenseRequested
    signal guidesRequested

    width: parent ? parent.width : 0
    spacing: 8

    component Paragraph: Text {
        width: about.width
        textFormat: Text.StyledText
        color: Theme.text
        linkColor: Theme.accent
        font.pixelSize: 12
        lineHeight: 1.15
        wrapMode: Text.Wrap
    }
    component LinkButton: AbstractButton {
        id: link
        property string label
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Link
        Accessible.name: label
        implicitWidth: linkText.implicitWidth
        implicitHeight: linkText.implicitHeight + 4
        contentItem: Text {
            id: linkText
            text: link.label
            color: Theme.accent
            font.pixelSize: Theme.bodyPixelSize
            font.underline: link.hovered
        }
        FocusRing {
            shown: link.visualFocus
            targetRadius: 3
        }
    }

    Paragraph { text: about.tx.about_p1 }
    Paragraph {
        objectName: "aboutCredit"
        text: about.language.t("about_p2", { url: "https://vellora.app", author: "Vellora" })
        onLinkActivated: (link) => ExternalLinks.open(link)
    }
    Text {
        text: about.tx.about_sources_h
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Paragraph {
        objectName: "aboutSources"
        text: "USGS Earthquake Hazards Program · EMSC · NASA EONET · NOAA NCEI · Smithsonian GVP · "
              + "USGS Slab2 · NASA JPL GRACE/GRACE-FO · Natural Earth"
        color: Theme.mutedText
    }
    Paragraph {
        objectName: "aboutHistoricalSnapshot"
        text: about.language.t("about_historical_snapshot", { date: "2023-09-22" })
        color: Theme.mutedText
    }
    Paragraph { text: about.tx.about_disclaimer; color: Theme.mutedText }
    Row {
        spacing: 14
        LinkButton {
            objectName: "aboutGuidesLink"
            visible: about.showGuidesLink
            label: about.tx.about_guides
            onClicked: about.guidesRequested()
        }
        LinkButton {
            objectName: "aboutLicenseLink"
            label: about.tx.license_title
            onClicked: about.licenseRequested()
        }
    }
}

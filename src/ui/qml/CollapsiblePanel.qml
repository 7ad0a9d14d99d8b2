import QtQuick
import QtQuick.Controls.Basic

// A panel with a header. On wide screens a click on the header or its chevron collapses and
// expands it; as a narrow-screen dialog it is always expanded and has a close button instead.
PanelCard {
    id: panel

    property string title
    property bool narrow: false
    property bool expanded: false
    // Largest height the whole panel may take; the body scrolls beyond it.
    property real maxHeight: 1e6
    property string closeName: ""
    property string closeText: "Close"
    readonly property bool bodyShown: narrow || expanded
    default property alias content: body.data
    readonly property alias contentColumn: body

    signal toggleRequested
    signal closeRequested

    // The body scrolls for any of the panel's controls, its header button included; what it
    // leaves (a body that fits) goes on to the column around the panel.
    scrollBody: bodyView
    Keys.onPressed: event => Scrolling.key(bodyView, event)

    implicitHeight: header.height + (bodyShown ? bodyView.height + Theme.panelPadding : 0)
    clip: true

    Item {
        id: header
        width: parent.width
        height: Math.max(40, titleText.implicitHeight + 20)

        MouseArea {
            anchors.fill: parent
            enabled: !panel.narrow
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: panel.toggleRequested()
        }
        Heading {
            id: titleText
            anchors.left: parent.left
            anchors.leftMargin: Theme.panelPadding + 2
            anchors.right: headerButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: panel.title
        }
        IconButton {
            id: headerButton
            objectName: panel.narrow ? panel.closeName : panel.objectName + "Collapse"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 26
            glyph: panel.narrow ? "✕" : "⌃"
            glyphPixelSize: panel.narrow ? 13 : 15
            // The collapse button's name is the same in every language.
            accessibleName: panel.narrow ? panel.closeText : "Daralt / Genişlet"
            contentItem.rotation: panel.narrow || panel.expanded ? 0 : 180
            onClicked: panel.narrow ? panel.closeRequested() : panel.toggleRequested()
        }
    }

    Flickable {
        id: bodyView
        anchors.top: header.bottom
        x: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        height: Math.min(body.implicitHeight, Math.max(60, panel.maxHeight - header.height - Theme.panelPadding))
        visible: panel.bodyShown
        contentHeight: body.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            width: 6
        }

        PointerShield { anchors.fill: body }
        Column {
            id: body
            width: bodyView.width
            spacing: 12
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The guide viewer: the page on show, block by block, or a clear message when the page cannot be
// shown. A map view closes the viewer and opens that view on the globe; a card opens that guide.
Column {
    id: view

    required property GuideModel guides
    required property LanguageModel language
    readonly property var tx: language.texts
    readonly property color accent: "#3fd0ff"
    readonly property color panel: "#0b111d"

    objectName: "guideFrame"
    width: parent ? parent.width : 0
    spacing: 12

    component LinkText: AbstractButton {
        id: link
        property string label
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        implicitWidth: linkLabel.implicitWidth
        implicitHeight: linkLabel.implicitHeight + 4
        contentItem: Text {
            id: linkLabel
            text: link.label
            textFormat: Text.PlainText
            color: view.accent
            font.pixelSize: 13
            font.underline: link.hovered
        }
        FocusRing { shown: link.visualFocus; targetRadius: 3 }
    }

    LinkText {
        objectName: "guideIndexLink"
        visible: view.guides.slug !== "index"
        label: "← " + view.tx.guide_index
        onClicked: view.guides.openGuide("index")
    }

    Text {
        objectName: "guideTitle"
        visible: text.length > 0
        width: parent.width
        text: view.guides.title
        textFormat: Text.PlainText
        color: "#e8edf7"
        font.pixelSize: Math.max(22, Math.min(30, view.width * 0.045))
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }

    Column {
        objectName: "guideError"
        visible: view.guides.error.length > 0
        width: parent.width
        spacing: 6
        Text {
            width: parent.width
            text: view.guides.error
            textFormat: Text.PlainText
            color: "#e8edf7"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: view.guides.errorDetail
            textFormat: Text.PlainText
            color: "#9aa6bd"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: view.guides.blocks
        delegate: Item {
            id: block
            required property var modelData
            readonly property string kind: modelData.kind
            width: view.width
            height: shown.implicitHeight
            readonly property Item shown: kind === "table" ? table : kind === "map" ? mapBox
                                          : kind === "cards" ? cards : textBlock

            Text {
                id: textBlock
                visible: block.shown === textBlock
                width: parent.width
                text: (block.kind === "item" ? "•  " : "") + block.modelData.text
                textFormat: Text.StyledText
                color: block.kind === "lead" || block.kind === "source" ? "#9aa6bd" : "#e8edf7"
                topPadding: block.kind === "heading" ? 10 : 0
                leftPadding: block.kind === "item" ? 10 : 0
                font.pixelSize: block.kind === "heading" ? 19 : block.kind === "lead" ? 16
                                : block.kind === "source" ? 12 : 14
                font.weight: block.kind === "heading" ? Font.Bold : Font.Normal
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }

            Column {
                id: table
                visible: block.shown === table
                width: parent.width
                readonly property var rows: block.kind === "table" ? block.modelData.rows : []
                readonly property int columns: rows.length > 0 ? rows[0].length : 1
                Repeater {
                    model: table.rows
                    delegate: Rectangle {
                        id: rowItem
                        required property var modelData
                        required property int index
                        width: table.width
                        height: cells.implicitHeight + 10
                        color: index === 0 ? view.panel : "transparent"
                        border.color: "#1c2638"
                        Row {
                            id: cells
                            y: 5
                            Repeater {
                                model: rowItem.modelData
                                delegate: Text {
                                    required property string modelData
                                    width: table.width / table.columns
                                    leftPadding: 8
                                    rightPadding: 8
                                    text: modelData
                                    textFormat: Text.StyledText
                                    color: "#e8edf7"
                                    font.pixelSize: 13
                                    font.weight: rowItem.index === 0 ? Font.DemiBold : Font.Normal
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            AbstractButton {
                id: mapBox
                objectName: block.kind === "map" ? "guideMapView" : ""
                visible: block.shown === mapBox
                width: parent.width
                implicitHeight: mapText.implicitHeight
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                onClicked: view.guides.showMapView(block.modelData.query)
                background: Rectangle {
                    radius: 8
                    color: view.panel
                    border.color: mapBox.hovered || mapBox.visualFocus ? view.accent : "transparent"
                    Rectangle {
                        width: 3
                        height: parent.height
                        radius: 1.5
                        color: view.accent
                    }
                }
                contentItem: Text {
                    id: mapText
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 14
                    bottomPadding: 14
                    width: mapBox.width
                    text: "<b><font color=\"" + view.accent + "\">" + view.tx.guide_map_lead + "</font></b> "
                          + block.modelData.text
                    textFormat: Text.StyledText
                    color: "#e8edf7"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            Flow {
                id: cards
                visible: block.shown === cards
                width: parent.width
                spacing: 10
                Repeater {
                    model: block.kind === "cards" ? block.modelData.cards : []
                    delegate: AbstractButton {
                        id: card
                        required property var modelData
                        objectName: "guideCard_" + modelData.slug
                        width: (cards.width - 10) / 2
                        implicitHeight: cardText.implicitHeight + 32
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        onClicked: view.guides.openGuide(modelData.slug)
                        background: Rectangle {
                            radius: 10
                            color: view.panel
                            border.color: card.hovered || card.visualFocus ? view.accent : "#1c2638"
                        }
                        contentItem: Column {
                            id: cardText
                            padding: 16
                            spacing: 4
                            Text {
                                width: card.width - 32
                                text: card.modelData.title
                                textFormat: Text.PlainText
                                color: view.accent
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Text {
                                width: card.width - 32
                                text: card.modelData.summary
                                textFormat: Text.PlainText
                                color: "#9aa6bd"
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    Button {
        id: openMap
        objectName: "guideOpenMap"
        visible: view.guides.error.length === 0
        text: view.tx.guide_open_map
        palette.button: view.accent
        palette.buttonText: Theme.textOnAccent
        font.pixelSize: 14
        font.weight: Font.Bold
        onClicked: view.guides.showMapView("")
        FocusRing { shown: openMap.visualFocus; targetRadius: 8 }
    }

    Text {
        width: parent.width
        text: view.tx.guide_footer
        textFormat: Text.PlainText
        color: "#9aa6bd"
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
}

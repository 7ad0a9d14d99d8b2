import QtQuick
import Vellora.Ui

// The timeline bar: the time-range list, the year controls and the month and week grid. On
// narrow screens the controls and the grid stack in two rows.
Rectangle {
    id: bar

    required property ChoiceList feedChoice
    required property ChoiceList yearChoice
    required property LanguageModel language
    required property Item menuLayer
    property bool narrow: false
    readonly property var tx: language.texts
    readonly property alias feedSelect: feedSelect
    readonly property alias yearSelect: yearSelect

    color: Theme.panelBackground
    border.color: Theme.border
    implicitHeight: narrow ? controls.height + months.height + 18 : Math.max(controls.height, months.height) + 16

    Flow {
        id: controls
        x: 12
        y: 8
        width: bar.narrow ? parent.width - 24 : Math.min(600, parent.width * 0.6)
        spacing: 8

        Text {
            height: 30
            verticalAlignment: Text.AlignVCenter
            text: bar.tx.feed_label
            color: Theme.mutedText
            font.pixelSize: Theme.smallPixelSize
            visible: !bar.narrow
        }
        PanelSelect {
            id: feedSelect
            width: bar.narrow ? Math.min(220, controls.width - yearGroup.width - 8) : 230
            height: 30
            choice: bar.feedChoice
            menuLayer: bar.menuLayer
            accessibleName: bar.tx.feed_label
        }
        Row {
            id: yearGroup
            spacing: 4
            IconButton {
                objectName: "yearLabelBtn"
                size: 30
                width: 56
                glyph: bar.tx.year_btn_label
                glyphPixelSize: 11
                accessibleName: bar.tx.year_btn_title
            }
            IconButton {
                objectName: "yearPrev"
                size: 30
                glyph: "‹"
                glyphPixelSize: 16
                accessibleName: bar.tx.year_prev_aria
                enabled: bar.yearChoice.currentIndex < bar.yearChoice.count - 1
                onClicked: bar.yearChoice.choose(bar.yearChoice.currentIndex + 1)
            }
            PanelSelect {
                id: yearSelect
                width: 78
                height: 30
                choice: bar.yearChoice
                menuLayer: bar.menuLayer
                accessibleName: bar.tx.year_select_aria
            }
            IconButton {
                objectName: "yearNext"
                size: 30
                glyph: "›"
                glyphPixelSize: 16
                accessibleName: bar.tx.year_next_aria
                enabled: bar.yearChoice.currentIndex > 0
                onClicked: bar.yearChoice.choose(bar.yearChoice.currentIndex - 1)
            }
        }
    }

    // Month and week boxes are laid in here by the timeline.
    Item {
        id: months
        objectName: "timeline-months"
        x: bar.narrow ? 12 : controls.x + controls.width + 16
        y: bar.narrow ? controls.y + controls.height + 6 : 8
        width: bar.narrow ? parent.width - 24 : parent.width - x - 12
        height: 30
    }
}

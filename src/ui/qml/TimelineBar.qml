import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The timeline bar: the time-range list, the year controls and the twelve month columns with
// their week boxes. On narrow screens the month columns sit on top of the controls.
Rectangle {
    id: bar

    required property ChoiceList feedChoice
    required property ChoiceList yearChoice
    required property TimelineModel timeline
    required property LanguageModel language
    required property Item menuLayer
    property bool narrow: false
    readonly property var tx: language.texts
    readonly property alias feedSelect: feedSelect
    readonly property alias yearSelect: yearSelect
    readonly property int leftBlockWidth: 300
    readonly property int boxHeight: narrow ? 20 : 26

    color: Theme.panelBackground
    implicitHeight: narrow ? months.height + controls.height + 22 : Math.max(controls.height, months.height) + 16

    PointerShield {}

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    Flow {
        id: controls
        x: 12
        y: bar.narrow ? months.y + months.height + 6 : 8
        width: bar.narrow ? parent.width - 24 : bar.leftBlockWidth - 12
        spacing: 6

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
            width: bar.narrow ? Math.min(220, controls.width - yearGroup.width - 8) : 190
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
                active: bar.timeline.yearActive
                accessibleName: bar.tx.year_btn_title
                onClicked: bar.timeline.chooseWholeYear()
            }
            IconButton {
                objectName: "yearPrev"
                size: 30
                glyph: "‹"
                glyphPixelSize: 16
                accessibleName: bar.tx.year_prev_aria
                enabled: bar.yearChoice.currentIndex < bar.yearChoice.count - 1
                opacity: enabled ? 1 : Theme.disabledOpacity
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
                opacity: enabled ? 1 : Theme.disabledOpacity
                onClicked: bar.yearChoice.choose(bar.yearChoice.currentIndex - 1)
            }
        }
    }

    // Twelve month columns sharing the width, each a month label above its week boxes. The grid
    // is one Tab stop: the arrows move a ringed cursor over the month labels (the top row) and
    // the week boxes (the bottom row, read across the months), Enter or Space chooses it.
    Row {
        id: months
        objectName: "timeline-months"
        x: bar.narrow ? 12 : bar.leftBlockWidth + 8
        y: 8
        width: bar.narrow ? parent.width - 24 : parent.width - x - 12
        height: 16 + 3 + bar.boxHeight
        spacing: 3
        readonly property real columnWidth: (width - 11 * spacing) / 12
        // The cursor: a month, and its week or -1 for the month label.
        property int cursorMonth: 0
        property int cursorWeek: -1
        readonly property var monthList: bar.timeline.months

        activeFocusOnTab: true
        Accessible.role: Accessible.Table
        Accessible.name: cursorTitle()

        function weeksOf(m) { return m >= 0 && m < monthList.length ? monthList[m].weeks.length : 0 }
        function cursorTitle() {
            if (cursorMonth < 0 || cursorMonth >= monthList.length) return ""
            const month = monthList[cursorMonth]
            return cursorWeek < 0 ? month.title : (month.weeks[cursorWeek] ? month.weeks[cursorWeek].title : month.title)
        }
        // On entry the cursor starts on what is chosen: a marked week, else a marked month.
        onActiveFocusChanged: {
            if (!activeFocus) return
            for (let m = 0; m < monthList.length; ++m)
                for (let w = 0; w < weeksOf(m); ++w)
                    if ((bar.timeline.weekMarks[m] || [])[w] === 1) { cursorMonth = m; cursorWeek = w; return }
            for (let m = 0; m < monthList.length; ++m)
                if (bar.timeline.monthMarks[m] === true) { cursorMonth = m; cursorWeek = -1; return }
        }
        function moveWeek(step) {
            let m = cursorMonth
            let w = cursorWeek + step
            while (m >= 0 && m < monthList.length && (w < 0 || w >= weeksOf(m))) {
                m += step
                if (m < 0 || m >= monthList.length) return
                w = step > 0 ? 0 : weeksOf(m) - 1
            }
            cursorMonth = m
            cursorWeek = w
        }
        Keys.onPressed: event => {
            const k = event.key
            const last = monthList.length - 1
            if (last < 0) return
            if (k === Qt.Key_Left || k === Qt.Key_Right) {
                const step = k === Qt.Key_Right ? 1 : -1
                if (cursorWeek < 0) cursorMonth = Math.max(0, Math.min(last, cursorMonth + step))
                else moveWeek(step)
            } else if (k === Qt.Key_Down) {
                if (cursorWeek < 0 && weeksOf(cursorMonth) > 0) cursorWeek = 0
            } else if (k === Qt.Key_Up) {
                cursorWeek = -1
            } else if (k === Qt.Key_Home) {
                cursorMonth = 0
                cursorWeek = cursorWeek < 0 ? -1 : 0
            } else if (k === Qt.Key_End) {
                cursorMonth = last
                cursorWeek = cursorWeek < 0 ? -1 : Math.max(0, weeksOf(last) - 1)
            } else if (k === Qt.Key_Return || k === Qt.Key_Enter || k === Qt.Key_Space) {
                if (cursorWeek < 0) bar.timeline.chooseMonth(cursorMonth)
                else bar.timeline.chooseWeek(cursorMonth, cursorWeek)
            } else {
                return
            }
            event.accepted = true
        }

        Repeater {
            model: bar.timeline.months
            delegate: Column {
                id: monthColumn
                required property var modelData
                required property int index
                readonly property bool monthActive: bar.timeline.monthMarks[index] === true
                width: months.columnWidth
                spacing: 3

                AbstractButton {
                    objectName: "month-" + monthColumn.index
                    width: parent.width
                    height: 16
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    Accessible.role: Accessible.Cell
                    Accessible.name: monthColumn.modelData.title
                    ToolTip.visible: hovered
                    ToolTip.text: monthColumn.modelData.title
                    ToolTip.delay: 600
                    onClicked: bar.timeline.chooseMonth(monthColumn.index)
                    background: Rectangle {
                        radius: 3
                        color: monthColumn.monthActive ? Theme.accent : "transparent"
                        FocusRing {
                            shown: months.activeFocus && months.cursorMonth === monthColumn.index
                                   && months.cursorWeek < 0
                            targetRadius: 3
                        }
                    }
                    contentItem: Text {
                        text: monthColumn.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.pixelSize: 10
                        font.bold: monthColumn.monthActive
                        color: monthColumn.monthActive ? Theme.textOnAccent : Theme.mutedText
                    }
                }

                Row {
                    id: weekRow
                    spacing: 2
                    readonly property int count: monthColumn.modelData.weeks.length
                    readonly property real boxWidth: Math.max(4, (monthColumn.width - (count - 1) * spacing) / count)
                    Repeater {
                        model: monthColumn.modelData.weeks
                        delegate: AbstractButton {
                            id: weekBox
                            required property var modelData
                            required property int index
                            readonly property int mark: bar.timeline.weekMarks[monthColumn.index][index] || 0
                            objectName: "week-" + monthColumn.index + "-" + index
                            width: weekRow.boxWidth
                            height: bar.boxHeight
                            focusPolicy: Qt.NoFocus
                            hoverEnabled: true
                            Accessible.role: Accessible.Cell
                            Accessible.name: modelData.title
                            ToolTip.visible: hovered
                            ToolTip.text: modelData.title
                            ToolTip.delay: 600
                            onClicked: bar.timeline.chooseWeek(monthColumn.index, index)
                            background: Rectangle {
                                radius: 3
                                color: weekBox.mark === 2 ? "#3a3620"
                                     : weekBox.mark === 1 ? Theme.accent
                                     : weekBox.hovered ? "#1f3a5c" : "#132038"
                                border.color: weekBox.mark === 1 ? Theme.accent : Theme.border
                                border.width: 1
                                SequentialAnimation on opacity {
                                    running: weekBox.mark === 2
                                    loops: Animation.Infinite
                                    onRunningChanged: if (!running) parent.opacity = 1
                                    NumberAnimation { to: 0.4; duration: 500 }
                                    NumberAnimation { to: 1; duration: 500 }
                                }
                                FocusRing {
                                    shown: months.activeFocus && months.cursorMonth === monthColumn.index
                                           && months.cursorWeek === weekBox.index
                                    targetRadius: 3
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The interface over the 3D view: every panel, in the wide layout or, in a window no wider than
// the narrow breakpoint (Theme.narrowBreakpoint), the narrow one. Both layouts arrange the same
// items; resizing across the breakpoint moves them.
Item {
    id: shell

    // Every view-model, from the one door (ui::Shell); the names below are short hands for it.
    required property Shell models
    readonly property LanguageModel language: models.language
    readonly property LayersModel layers: models.layers
    readonly property StatsModel stats: models.stats
    readonly property PanelState panels: models.panels
    readonly property TimelineModel timeline: models.timeline
    readonly property GuideModel guides: models.guides
    // The features' own: the compass readout for the toolbox, the layout object that moves the 3D
    // view so the globe sits in the space the panels leave, the headset button and notice, the
    // place search and the aftershock replay's bar. Null in previews without the application; the
    // blocks that use them then stay hidden or inert.
    readonly property ViewLayoutModel viewLayout: models.viewLayout
    readonly property PlaceSearchModel placeSearch: models.placeSearch
    // The 3D view's drag mode, shown on the toolbox; a toolbox button asks the view to act.
    property string dragMode: "rotate"
    signal toolActivated(string name)

    readonly property bool narrow: Theme.isNarrow(width)
    readonly property var tx: language.texts
    readonly property real aboveTimeline: timelineBar.height + footer.height + (narrow ? 0 : Theme.margin)
    readonly property bool selectOpen: timelineBar.feedSelect.open || timelineBar.yearSelect.open
                                       || recentPanel.listSelect.open
    readonly property var narrowDialogs: ["settingsPanel", "layersPanel", "recentPanel", "aboutPanel", "supportPanel"]

    signal tourRequested

    // Wide layout: the space between the left sidebar and the right column that the toolbox, the
    // search field and the player share. They stay centred on the window while they fit in it, and
    // shrink to fit it in a small window rather than slide under the side panels.
    readonly property real centreLeft: Theme.margin + Theme.sidebarWidth + 8
    readonly property real centreWidth: Math.max(120, width - Theme.margin - Theme.rightColumnWidth - 8 - centreLeft)
    function centreX(itemWidth, drawnWidth) {
        const centre = Math.min(Math.max(width / 2, centreLeft + drawnWidth / 2),
                                centreLeft + centreWidth - drawnWidth / 2)
        return centre - itemWidth / 2
    }
    function centreScale(itemWidth) { return narrow ? 1 : Math.min(1, centreWidth / Math.max(1, itemWidth)) }

    objectName: "uiShell"

    function closeSelects() {
        timelineBar.feedSelect.setOpen(false)
        timelineBar.yearSelect.setOpen(false)
        recentPanel.listSelect.setOpen(false)
    }

    onNarrowChanged: panels.layoutChanged(narrow)

    // Enter on buttons, Escape on whatever lies on top.
    KeyRouting {
        scope: shell
        panels: shell.panels
        infoBox: shell.models.infoBox
    }
    // The focused control is always in view: every scrolling column around it follows it.
    Connections {
        target: shell.Window.window
        function onActiveFocusItemChanged() { Scrolling.reveal(shell.Window.activeFocusItem) }
    }

    // On a narrow screen the legend shows once at start.
    Component.onCompleted: {
        if (narrow) panels.toggleLegend()
        reportLayout()
    }

    // What the view shift and the flat map's reveal measure, reported whenever it moves.
    readonly property var layoutInputs: [width, height, timelineBar.height, footer.height, toolbox.y,
                                         panelButtons.y, panelButtons.height, topLeftStack.height,
                                         rightColumn.height, statsCard.height, statsCard.y, narrow,
                                         shell.panels.legendOpen]
    onLayoutInputsChanged: reportLayout()
    function reportLayout() {
        if (!viewLayout) return
        viewLayout.windowWidth = width
        viewLayout.windowHeight = height
        viewLayout.footerHeight = footer.height
        // The timeline's reserved height; the view is centred in what is left above it.
        viewLayout.timelineHeight = timelineBar.height
        viewLayout.narrowTop = panelButtons.y + panelButtons.height
        viewLayout.narrowBottom = toolbox.y
        const rectOf = (item) => item.visible ? Qt.rect(item.x, item.y, item.width, item.height)
                                              : Qt.rect(0, 0, 0, 0)
        viewLayout.setSidePanels(rectOf(topLeftStack), rectOf(rightColumn), rectOf(statsCard))
    }

    // ---- left sidebar: the legend and below it the list panel ----
    Item {
        id: topLeftStack
        objectName: "topLeftStack"
        x: Theme.margin
        width: shell.narrow ? Math.min(Theme.sidebarWidth, shell.width - 2 * Theme.margin) : Theme.sidebarWidth
        y: shell.narrow ? legendToggle.y - 8 - height : Theme.margin
        height: shell.narrow ? legend.height
                             : shell.height - Theme.margin - timelineBar.height - footer.height - Theme.margin
        visible: !shell.narrow || shell.panels.legendOpen
        z: 5

        LegendPanel {
            id: legend
            objectName: "legend"
            width: parent.width
            height: implicitHeight
            stats: shell.stats
            layers: shell.layers
            language: shell.language
            MouseArea {
                anchors.fill: parent
                enabled: shell.narrow
                onClicked: shell.panels.toggleLegend()
            }
        }
        Item {
            id: recentWideSlot
            anchors.top: legend.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width
            visible: !shell.narrow
        }
    }

    RecentPanel {
        id: recentPanel
        objectName: "recentPanel"
        parent: shell.narrow ? recentNarrowSlot : recentWideSlot
        anchors.fill: parent
        stats: shell.stats
        language: shell.language
        menuLayer: menuLayer
        narrow: shell.narrow
        onCloseRequested: shell.panels.closeNarrowPanels()
    }

    // ---- statistics card, bottom right above the timeline ----
    StatsCard {
        id: statsCard
        objectName: "statsCard"
        visible: !shell.narrow
        x: shell.width - Theme.margin - width
        y: shell.height - shell.aboveTimeline - height
        width: Theme.rightColumnWidth
        height: implicitHeight
        stats: shell.stats
        language: shell.language
    }

    // Never displayed: parking place of blocks the phone layout hides.
    Item {
        objectName: "bottomLeftStack"
        visible: false
        Item { objectName: "stats" }
    }
    // Used only by builds without an updater of their own; never shown here.
    Item {
        objectName: "updateBanner"
        visible: false
    }

    // ---- centre: toolbox, search, player ----
    ToolboxPanel {
        id: toolbox
        objectName: "toolboxPanel"
        language: shell.language
        dragMode: shell.dragMode
        flatMode: shell.models.globe.flatMode
        narrow: shell.narrow
        compass: shell.models.compass
        headset: shell.models.headset
        search: shell.placeSearch
        onToolActivated: (name) => shell.toolActivated(name)
        x: shell.narrow ? 8 : shell.centreX(width, width * scale)
        y: shell.narrow ? playInfo.y - height - 6 : Theme.margin
        width: shell.narrow ? shell.width - 16 : implicitWidth
        height: implicitHeight
        scale: shell.centreScale(width)
        transformOrigin: Item.Top
    }

    SearchField {
        id: searchPanel
        objectName: "searchPanel"
        search: shell.placeSearch
        // Wide screens: opened by the toolbox's magnifier or Ctrl+K; narrow ones keep it shown
        // beside the legend button. Previews without a search show it.
        visible: shell.narrow || !shell.placeSearch || shell.placeSearch.open
        language: shell.language
        x: shell.narrow ? legendToggle.x + legendToggle.width + 8 : shell.centreX(width, width)
        y: shell.narrow ? toolbox.y - height - 8 : toolbox.y + toolbox.height * toolbox.scale + 8
        width: shell.narrow ? shell.width - x - Theme.margin : Math.min(320, shell.centreWidth)
        height: 40
    }

    SearchResults {
        objectName: "searchResults"
        search: shell.placeSearch
        language: shell.language
        x: searchPanel.x
        width: searchPanel.width
        height: implicitHeight
        y: shell.narrow ? searchPanel.y - height - 4 : searchPanel.y + searchPanel.height + 4
        maxListHeight: shell.narrow ? Math.max(2 * rowHeight, searchPanel.y - 12 - panelButtons.y
                                               - panelButtons.height - 8)
                                    : 300
        z: 30
    }

    AftershockBar {
        objectName: "aftershockBar"
        model: shell.models.aftershockBar
        language: shell.language
        // Wide windows: in the centre space between the side columns, like the toolbox.
        maxWidth: shell.narrow ? shell.width - 32 : shell.centreWidth
        x: shell.narrow ? (shell.width - width) / 2 : shell.centreX(width, width)
        y: shell.narrow ? 66 : Math.max(76, searchPanel.y + searchPanel.height + 8)
        z: 25
    }

    FailureCard {
        objectName: "loadFailureCard"
        stats: shell.stats
        language: shell.language
        width: shell.narrow ? shell.width - 32 : Math.min(380, shell.centreWidth)
        height: implicitHeight
        x: shell.narrow ? 16 : shell.centreX(width, width)
        y: shell.narrow ? 66 : searchPanel.y + searchPanel.height + 8
        z: 26
    }

    PlayInfo {
        id: playInfo
        objectName: "playInfo"
        language: shell.language
        timeline: shell.timeline
        narrow: shell.narrow
        x: shell.narrow ? 8 : shell.centreX(width, width * scale)
        y: shell.height - shell.aboveTimeline - height - (shell.narrow ? 6 : 0)
        width: shell.narrow ? shell.width - 16 : implicitWidth
        height: implicitHeight
        scale: shell.centreScale(width)
        transformOrigin: Item.Bottom
    }

    IconButton {
        id: legendToggle
        objectName: "legendToggle"
        visible: shell.narrow && !shell.panels.legendOpen
        x: Theme.margin
        y: searchPanel.y
        size: 40
        round: true
        glyph: "◐"
        glyphPixelSize: 17
        accessibleName: shell.tx.legend_depth
        onClicked: shell.panels.toggleLegend()
    }

    // ---- right column (wide screens) ----
    Flickable {
        id: rightColumn
        objectName: "rightColumn"
        visible: !shell.narrow
        x: shell.width - Theme.margin - width
        y: Theme.margin
        width: Theme.rightColumnWidth
        readonly property real maxHeight: Math.max(100, shell.height - Theme.margin - shell.aboveTimeline
                                                   - (statsCard.height + 10))
        height: Math.min(contentHeight, maxHeight)
        contentHeight: rightStack.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        z: 4
        Keys.onPressed: event => Scrolling.key(rightColumn, event)
        ScrollBar.vertical: ScrollBar {
            objectName: "rightColumnScrollBar"
            policy: ScrollBar.AsNeeded
            width: 6
        }

        // Also in the gaps between the panels: the wheel scrolls the column, nothing reaches the globe.
        PointerShield { anchors.fill: rightStack }
        Column {
            id: rightStack
            width: parent.width
            spacing: 10
            Item { id: aboutWideSlot; width: parent.width; height: aboutPanel.height }
            Item { id: guidesWideSlot; width: parent.width; height: guidesPanel.height }
            Item { id: settingsWideSlot; width: parent.width; height: settingsPanel.height }
            Item { id: layersWideSlot; width: parent.width; height: layersPanel.height }
            Item { id: helpWideSlot; width: parent.width; height: helpPanel.height }
            Item {
                id: supportWideSlot
                width: parent.width
                height: supportPanel.height
                visible: shell.panels.supportEnabled
            }
        }
    }

    component RightPanel: CollapsiblePanel {
        narrow: shell.narrow
        expanded: shell.panels.expandedPanel === objectName
        width: parent ? parent.width : 0
        height: implicitHeight
        maxHeight: shell.narrow ? shell.height - 80 : 1e6
        closeText: shell.tx.license_close
        onToggleRequested: shell.panels.togglePanel(objectName)
        onCloseRequested: shell.panels.closeNarrowPanels()
    }

    RightPanel {
        id: aboutPanel
        objectName: "aboutPanel"
        parent: shell.narrow ? aboutNarrowSlot : aboutWideSlot
        closeName: "aboutClose"
        title: shell.tx.about_heading
        AboutContent {
            language: shell.language
            showGuidesLink: shell.narrow
            onLicenseRequested: shell.panels.openModal("licenseModal")
            onGuidesRequested: shell.guides.openGuide("")
        }
    }
    RightPanel {
        id: guidesPanel
        objectName: "guidesPanel"
        parent: guidesWideSlot
        title: shell.tx.guides_heading
        GuidesContent {
            guides: shell.guides
            language: shell.language
        }
    }
    RightPanel {
        id: settingsPanel
        objectName: "settingsPanel"
        parent: shell.narrow ? settingsNarrowSlot : settingsWideSlot
        closeName: "settingsClose"
        title: shell.tx.settings_heading
        SettingsContent {
            quakeDisplay: shell.models.quakeDisplay
            globe: shell.models.globe
            time: shell.models.time
            updates: shell.models.updates
            language: shell.language
        }
    }
    RightPanel {
        id: layersPanel
        objectName: "layersPanel"
        parent: shell.narrow ? layersNarrowSlot : layersWideSlot
        closeName: "layersClose"
        title: shell.tx.layers_heading
        LayersContent {
            layers: shell.layers
            language: shell.language
        }
    }
    RightPanel {
        id: helpPanel
        objectName: "helpPanel"
        parent: helpWideSlot
        title: shell.tx.help_panel_heading
    }
    RightPanel {
        id: supportPanel
        objectName: "supportPanel"
        parent: shell.narrow ? supportNarrowSlot : supportWideSlot
        closeName: "supportClose"
        title: shell.tx.support_heading
        SupportContent {
            model: shell.models.support
            language: shell.language
        }
    }

    HelpBody {
        id: helpBody
        parent: shell.narrow ? helpModal.bodyColumn : helpPanel.contentColumn
        language: shell.language
        onTourRequested: shell.tourRequested()
    }

    // ---- timeline and footer ----
    TimelineBar {
        id: timelineBar
        objectName: "timeline"
        y: shell.height - footer.height - height
        width: shell.width
        height: implicitHeight
        narrow: shell.narrow
        feedChoice: shell.models.feedChoice
        yearChoice: shell.models.yearChoice
        timeline: shell.timeline
        language: shell.language
        menuLayer: menuLayer
        z: shell.selectOpen ? 20 : 3
    }

    SiteFooter {
        id: footer
        objectName: "siteFooter"
        y: shell.height - height
        width: shell.width
        height: implicitHeight
        narrow: shell.narrow
        language: shell.language
        onLicenseRequested: shell.panels.openModal("licenseModal")
    }

    // ---- narrow screens: panel buttons, dimming layer, centred dialogs ----
    Item {
        id: dialogLayer
        anchors.fill: parent
        z: 50

        Rectangle {
            objectName: "mobileOverlay"
            anchors.fill: parent
            color: Theme.overlayDim
            visible: shell.narrow && shell.narrowDialogs.indexOf(shell.panels.narrowPanel) >= 0
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onPressed: shell.panels.closeNarrowPanels()
                onWheel: wheel => wheel.accepted = true
            }
        }

        component NarrowSlot: Item {
            property string panel
            property Item content
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(56, (parent.height - height) / 2)
            width: Math.min(400, parent.width - 48)
            height: content ? content.height : 0
            visible: shell.narrow && shell.panels.narrowPanel === panel
        }
        NarrowSlot { id: settingsNarrowSlot; panel: "settingsPanel"; content: settingsPanel }
        NarrowSlot { id: layersNarrowSlot; panel: "layersPanel"; content: layersPanel }
        NarrowSlot { id: aboutNarrowSlot; panel: "aboutPanel"; content: aboutPanel }
        NarrowSlot { id: supportNarrowSlot; panel: "supportPanel"; content: supportPanel }
        Item {
            id: recentNarrowSlot
            anchors.horizontalCenter: parent.horizontalCenter
            y: 72
            width: Math.min(380, parent.width - 48)
            height: Math.max(120, parent.height - 260)
            visible: shell.narrow && shell.panels.narrowPanel === "recentPanel"
        }
    }

    Row {
        id: panelButtons
        objectName: "panelButtons"
        visible: shell.narrow
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        spacing: Theme.roundButtonPitch - Theme.roundButtonSize
        z: 60

        RoundPanelButton {
            objectName: "coffeeFab"
            visible: shell.panels.supportEnabled
            glyph: "☕"
            accessibleName: shell.tx.coffee_aria
            active: shell.panels.narrowPanel === "supportPanel"
            onClicked: shell.panels.toggleNarrowPanel("supportPanel")
        }
        RoundPanelButton {
            objectName: "aboutToggle"
            glyph: "i"
            accessibleName: shell.tx.about_heading
            active: shell.panels.narrowPanel === "aboutPanel"
            onClicked: shell.panels.toggleNarrowPanel("aboutPanel")
        }
        RoundPanelButton {
            objectName: "recentPanelToggle"
            glyph: "☰"
            accessibleName: shell.tx.recent_list_toggle_aria
            active: shell.panels.narrowPanel === "recentPanel"
            onClicked: shell.panels.toggleNarrowPanel("recentPanel")
        }
        RoundPanelButton {
            objectName: "layersToggle"
            glyph: "◧"
            accessibleName: shell.tx.layers_heading
            active: shell.panels.narrowPanel === "layersPanel"
            onClicked: shell.panels.toggleNarrowPanel("layersPanel")
        }
        RoundPanelButton {
            objectName: "helpToggle"
            glyph: "?"
            accessibleName: shell.tx.help_toggle_aria
            active: shell.panels.modal === "helpModal"
            onClicked: shell.panels.openModal("helpModal")
        }
        RoundPanelButton {
            objectName: "settingsToggle"
            glyph: "⚙"
            accessibleName: shell.tx.settings_aria
            active: shell.panels.narrowPanel === "settingsPanel"
            onClicked: shell.panels.toggleNarrowPanel("settingsPanel")
        }
    }

    // ---- modal dialogs ----
    ModalDialog {
        id: helpModal
        objectName: "helpModal"
        open: shell.narrow && shell.panels.modal === "helpModal"
        title: shell.tx.help_modal_title
        titleName: "helpModalTitle"
        closeName: "helpCloseBtn"
        closeText: shell.tx.help_close
        bodyName: "helpModalBody"
        onCloseRequested: shell.panels.closeModal()
    }
    HeadsetNotice {
        objectName: "xrModal"
        open: shell.panels.modal === "xrModal"
        headset: shell.models.headset
        language: shell.language
        onCloseRequested: shell.panels.closeModal()
    }
    ModalDialog {
        id: guideModal
        objectName: "guideModal"
        open: shell.panels.modal === "guideModal"
        title: shell.tx.guides_heading
        closeName: "guideCloseBtn"
        closeText: shell.tx.license_close
        cardWidth: 780
        cardMaxHeight: Math.min(height * 0.86, 900)
        onCloseRequested: shell.panels.closeModal()
        // Made at the first opening, not at start-up.
        Loader {
            width: parent ? parent.width : 0
            active: guideModal.everOpened
            sourceComponent: GuideView {
                guides: shell.guides
                language: shell.language
            }
        }
        Connections {
            target: shell.guides
            function onPageChanged() { guideModal.scrollToTop() }
        }
    }
    ModalDialog {
        id: licenseModal
        objectName: "licenseModal"
        open: shell.panels.modal === "licenseModal"
        title: shell.models.license.title
        titleName: "licenseTitle"
        closeName: "licenseCloseBtn"
        closeText: shell.tx.license_close
        cardWidth: 680
        onCloseRequested: shell.panels.closeModal()
        // Made at the first opening, not at start-up.
        Loader {
            width: parent ? parent.width : 0
            active: licenseModal.everOpened
            sourceComponent: LicenseContent {
                license: shell.models.license
            }
        }
        Connections {
            target: shell.models.license
            function onOpened() { licenseModal.scrollToTop() }
            function onLangChanged() { licenseModal.scrollToTop() }
        }
    }

    // ---- drop-down lists: the shared dimming layer, then the open option list above it ----
    Rectangle {
        objectName: "selectBackdrop"
        anchors.fill: parent
        color: Theme.selectBackdrop
        visible: shell.selectOpen
        z: 900
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onPressed: shell.closeSelects()
            onWheel: wheel => wheel.accepted = true
        }
    }
    Item {
        id: menuLayer
        objectName: "menuLayer"
        anchors.fill: parent
        z: 1000
    }
}

import QtQuick
import Vellora
import Vellora.Ui

// What goes over the globe once the first frame is up: every panel, the quake tooltip, the
// information box and the tour, in that order from bottom to top.
Item {
    id: overlay

    required property LanguageModel language
    required property SettingsModel settings
    required property LayersModel layers
    required property StatsModel stats
    required property PanelState panels
    required property ChoiceList feedChoice
    required property ChoiceList yearChoice
    required property TimelineModel timeline
    required property LicenseModel license
    required property GuideModel guides
    required property SupportModel support
    required property TourModel tour
    required property SceneInput sceneInput
    required property QtObject quakeTooltip
    required property QtObject infoBox
    required property QtObject compass
    required property QtObject viewLayout
    required property QtObject aftershockBar
    required property QtObject placeSearch
    required property QtObject headset

    UiShell {
        anchors.fill: parent
        language: overlay.language
        settings: overlay.settings
        layers: overlay.layers
        stats: overlay.stats
        panels: overlay.panels
        feedChoice: overlay.feedChoice
        yearChoice: overlay.yearChoice
        timeline: overlay.timeline
        license: overlay.license
        guides: overlay.guides
        support: overlay.support
        dragMode: overlay.sceneInput.dragMode
        compass: overlay.compass
        viewLayout: overlay.viewLayout
        aftershockBar: overlay.aftershockBar
        placeSearch: overlay.placeSearch
        headset: overlay.headset
        onToolActivated: (name) => overlay.sceneInput.tool(name)
        onTourRequested: overlay.tour.restart()
    }

    QuakeTooltipView {
        tooltip: overlay.quakeTooltip
    }

    InfoBoxView {
        anchors.fill: parent
        // A dialog, or a narrow screen's full panel, goes over the globe and the box with it.
        visible: overlay.panels.modal === "" && (overlay.width > 768 || overlay.panels.narrowPanel === "")
        infoBox: overlay.infoBox
        texts: overlay.language.texts
    }

    TourOverlay {
        anchors.fill: parent
        tour: overlay.tour
        language: overlay.language
    }
}

import QtQuick
import Vellora
import Vellora.Ui

// What goes over the globe once the first frame is up: every panel, the quake tooltip, the
// information box and the tour, in that order from bottom to top.
Item {
    id: overlay

    required property WindowModels models
    readonly property Shell ui: models.shell
    readonly property PanelState panels: ui.panels

    UiShell {
        anchors.fill: parent
        models: overlay.ui
        dragMode: overlay.models.sceneInput.dragMode
        onToolActivated: (name) => overlay.models.sceneInput.tool(name)
        onTourRequested: overlay.ui.tour.restart()
    }

    QuakeTooltipView {
        tooltip: overlay.ui.quakeTooltip
    }

    InfoBoxView {
        anchors.fill: parent
        // A dialog, or a narrow screen's full panel, goes over the globe and the box with it.
        visible: overlay.panels.modal === "" && (!Theme.isNarrow(overlay.width) || overlay.panels.narrowPanel === "")
        infoBox: overlay.ui.infoBox
        texts: overlay.ui.language.texts
    }

    TourOverlay {
        anchors.fill: parent
        tour: overlay.ui.tour
        language: overlay.ui.language
    }
}

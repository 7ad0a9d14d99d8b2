import QtQuick
import QtQuick.Window
import Vellora
import Vellora.Ui

// The one window: the 3D scene is drawn underneath by the application; this is the overlay.
Window {
    id: root

    required property BootConsole bootConsole
    required property LanguageModel language
    required property SettingsModel settings
    required property LayersModel layers
    required property StatsModel stats
    required property PanelState panels
    required property ChoiceList feedChoice
    required property ChoiceList yearChoice
    required property TimelineModel timeline
    required property SceneInput sceneInput
    required property QtObject quakeLabels
    required property QtObject quakeTooltip

    color: "#05070d"
    visible: false

    // Pointer input that no panel takes turns and zooms the view.
    MouseArea {
        id: sceneArea
        objectName: "sceneView"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
        hoverEnabled: true
        cursorShape: root.quakeTooltip.pointerCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
        onExited: root.sceneInput.left()
        onPressed: (mouse) => {
            // A click on the globe takes the keyboard away from the panels' controls.
            sceneArea.forceActiveFocus()
            root.sceneInput.pressed(mouse.x, mouse.y, mouse.button)
        }
        onPositionChanged: (mouse) => root.sceneInput.moved(mouse.x, mouse.y)
        onReleased: (mouse) => root.sceneInput.released(mouse.x, mouse.y, mouse.button)
        onWheel: (wheel) => root.sceneInput.wheel(wheel.angleDelta.y)
    }

    QuakeLabelsView {
        anchors.fill: parent
        model: root.quakeLabels
    }

    UiShell {
        anchors.fill: parent
        language: root.language
        settings: root.settings
        layers: root.layers
        stats: root.stats
        panels: root.panels
        feedChoice: root.feedChoice
        yearChoice: root.yearChoice
        timeline: root.timeline
        dragMode: root.sceneInput.dragMode
        onToolActivated: (name) => root.sceneInput.tool(name)
    }

    QuakeTooltipView {
        tooltip: root.quakeTooltip
    }

    BootConsoleView {
        console: root.bootConsole
        narrow: root.width <= 768
    }
}

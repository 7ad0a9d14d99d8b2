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
    required property LicenseModel license
    required property GuideModel guides
    required property SupportModel support
    required property TourModel tour
    required property SceneInput sceneInput
    required property QtObject quakeLabels
    required property QtObject quakeTooltip
    required property QtObject infoBox
    required property QtObject compass
    required property QtObject viewLayout
    required property QtObject aftershockBar
    required property QtObject placeSearch
    required property QtObject placeLabels
    required property QtObject headset
    // Set by the application once the first frame is on screen.
    property bool panelsDue: false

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

    // Fingers on the view: taps, one-finger drags and two-finger pinch and pan. The mouse passes
    // through to the area underneath.
    MultiPointTouchArea {
        objectName: "sceneTouch"
        anchors.fill: parent
        mouseEnabled: false
        maximumTouchPoints: 2
        touchPoints: [
            TouchPoint { id: finger1 },
            TouchPoint { id: finger2 }
        ]
        function report() {
            root.sceneInput.touchUpdate(finger1.pressed, finger1.x, finger1.y,
                                        finger2.pressed, finger2.x, finger2.y)
        }
        onPressed: {
            sceneArea.forceActiveFocus()
            report()
        }
        onUpdated: report()
        onReleased: report()
        onCanceled: root.sceneInput.touchUpdate(false, finger1.x, finger1.y, false, finger2.x, finger2.y)
    }

    QuakeLabelsView {
        anchors.fill: parent
        model: root.quakeLabels
    }

    PlaceLabelsView {
        anchors.fill: parent
        model: root.placeLabels
    }

    // The panels, the tooltip, the information box and the tour (Panels.qml), made once the first
    // picture is on screen: neither the globe nor the first frame waits for them or for the
    // controls they are built from.
    Loader {
        id: panelsLoader
        objectName: "panelsLoader"
        anchors.fill: parent
        // They are part of the program: one that cannot be made is a broken build, not a state to
        // run on without panels (the engine has logged why).
        onStatusChanged: {
            if (status !== Loader.Error) return
            console.error("vellora: the panels could not be made")
            Qt.exit(1)
        }
    }
    onPanelsDueChanged: {
        if (!panelsDue || panelsLoader.source != "") return
        panelsLoader.setSource("Panels.qml", {
            language: root.language, settings: root.settings, layers: root.layers, stats: root.stats,
            panels: root.panels, feedChoice: root.feedChoice, yearChoice: root.yearChoice,
            timeline: root.timeline, license: root.license, guides: root.guides, support: root.support,
            tour: root.tour, sceneInput: root.sceneInput, quakeTooltip: root.quakeTooltip,
            infoBox: root.infoBox, compass: root.compass, viewLayout: root.viewLayout,
            aftershockBar: root.aftershockBar, placeSearch: root.placeSearch, headset: root.headset
        })
    }

    BootConsoleView {
        console: root.bootConsole
        narrow: root.width <= 768
    }
}

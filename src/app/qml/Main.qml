import QtQuick
import QtQuick.Window
import Vellora
import Vellora.Ui

// The one window: the 3D scene is drawn underneath by the application; this is the overlay.
Window {
    id: root

    // The one door: the interface's view-models (models.shell) and the scene's pointer input.
    required property WindowModels models
    readonly property Shell ui: models.shell
    readonly property SceneInput sceneInput: models.sceneInput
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
        cursorShape: root.ui.quakeTooltip.pointerCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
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
        model: root.ui.quakeLabels
    }

    PlaceLabelsView {
        anchors.fill: parent
        model: root.ui.placeLabels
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
        panelsLoader.setSource("Panels.qml", { models: root.models })
    }

    BootConsoleView {
        console: root.ui.bootConsole
        narrow: Theme.isNarrow(root.width)
    }
}

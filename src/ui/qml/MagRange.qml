import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The magnitude range: two handles on one 0 to 10 track with a fill bar between them. The
// handles show the view-model's values, which keep a 0.2 gap; dragging past the other handle
// leaves a handle where the view-model stopped it.
Item {
    id: range

    required property QuakeDisplaySettings settings
    property string minAccessibleName
    property string maxAccessibleName
    readonly property real handleSize: 16
    readonly property real trackWidth: width - handleSize

    implicitHeight: 24

    function positionOf(value) {
        return value / 10 * trackWidth
    }
    function valueAt(x) {
        return Math.max(0, Math.min(10, (x - handleSize / 2) / trackWidth * 10))
    }

    Rectangle {
        id: track
        x: range.handleSize / 2
        width: range.trackWidth
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.border
    }
    Rectangle {
        objectName: "magRangeFill"
        x: track.x + range.positionOf(range.settings.minMagnitude)
        width: range.positionOf(range.settings.maxMagnitude) - range.positionOf(range.settings.minMagnitude)
        height: 4
        radius: 2
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.accent
    }

    component Handle: Control {
        id: handle
        property real value
        property string accessibleName
        signal requested(real value)

        width: range.handleSize
        height: range.handleSize
        x: range.positionOf(value)
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Slider
        Accessible.name: accessibleName

        background: Rectangle {
            radius: width / 2
            color: dragArea.pressed ? Theme.text : Theme.accent
            border.color: Theme.textOnAccent
            FocusRing {
                shown: handle.visualFocus
                targetRadius: range.handleSize / 2
            }
        }
        MouseArea {
            id: dragArea
            anchors.fill: parent
            anchors.margins: -4
            preventStealing: true
            onPressed: handle.forceActiveFocus(Qt.MouseFocusReason)
            onPositionChanged: mouse => {
                if (pressed) handle.requested(range.valueAt(mapToItem(range, mouse.x, mouse.y).x))
            }
        }
        Keys.onPressed: event => {
            const steps = { [Qt.Key_Left]: -0.1, [Qt.Key_Down]: -0.1, [Qt.Key_Right]: 0.1, [Qt.Key_Up]: 0.1,
                            [Qt.Key_PageDown]: -1, [Qt.Key_PageUp]: 1 }
            if (event.key in steps) handle.requested(handle.value + steps[event.key])
            else if (event.key === Qt.Key_Home) handle.requested(0)
            else if (event.key === Qt.Key_End) handle.requested(10)
            else return
            event.accepted = true
        }
    }

    Handle {
        objectName: "magFilterMax"
        value: range.settings.maxMagnitude
        accessibleName: range.maxAccessibleName
        z: 1
        onRequested: v => range.settings.setMaxMagnitude(v)
    }
    Handle {
        objectName: "magFilterMin"
        value: range.settings.minMagnitude
        accessibleName: range.minAccessibleName
        // Above the maximum's handle once past the middle, so both stay reachable at the top.
        z: range.settings.minMagnitude > 5 ? 2 : 0
        onRequested: v => range.settings.setMinMagnitude(v)
    }
}

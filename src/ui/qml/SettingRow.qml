import QtQuick
import QtQuick.Controls.Basic

// One settings row: its label and read-out over a slider. The slider shows the view-model's
// value; a user's move asks the view-model, which may step or clamp it.
Column {
    id: row

    property string label
    property string readout
    property string sliderName
    property string readoutName
    property real from: 0
    property real to: 1
    property real stepSize: 0.01
    property real value: 0
    property alias slider: control
    // An optional control drawn to the left of the label (the "Auto" box of the size row).
    property alias leading: leadingHolder.data

    signal moved(real value)
    signal released

    width: parent ? parent.width : 0
    spacing: 2
    opacity: enabled ? 1 : Theme.disabledOpacity

    Item {
        width: parent.width
        height: Math.max(labelText.implicitHeight, readoutText.implicitHeight, leadingHolder.childrenRect.height)
        Row {
            id: leadingHolder
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: labelText
            anchors.left: leadingHolder.right
            anchors.leftMargin: leadingHolder.children.length > 0 ? 8 : 0
            anchors.right: readoutText.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.text
            font.pixelSize: Theme.bodyPixelSize
            wrapMode: Text.Wrap
        }
        Text {
            id: readoutText
            objectName: row.readoutName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.readout
            color: Theme.accent
            font.pixelSize: Theme.bodyPixelSize
        }
    }

    ThemedSlider {
        id: control
        objectName: row.sliderName
        width: parent.width
        from: row.from
        to: row.to
        stepSize: row.stepSize
        snapMode: Slider.SnapAlways
        value: row.value
        accessibleName: row.label
        onMoved: {
            row.moved(value)
            value = Qt.binding(() => row.value)
        }
        onPressedChanged: if (!pressed) row.released()
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The layers panel's rows: a whole-row switch with an eye, and an opacity slider while on.
Column {
    id: content

    required property LayersModel layers
    required property LanguageModel language
    readonly property var tx: language.texts

    width: parent ? parent.width : 0
    spacing: 2

    Repeater {
        model: content.layers.rows
        delegate: Column {
            id: entry
            required property var modelData
            readonly property bool on: content.layers.revision >= 0 && content.layers.isOn(modelData.switchId)
            width: content.width

            AbstractButton {
                id: rowSwitch
                objectName: entry.modelData.switchId
                width: parent.width
                height: 32
                checkable: true
                checked: entry.on
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: content.tx[entry.modelData.labelKey]
                onToggled: {
                    content.layers.setOn(entry.modelData.switchId, checked)
                    checked = Qt.binding(() => entry.on)
                }

                background: Rectangle {
                    radius: 7
                    color: rowSwitch.hovered ? Theme.hoverFill : "transparent"
                    FocusRing {
                        shown: rowSwitch.visualFocus
                        targetRadius: 7
                    }
                }
                contentItem: Item {
                    // The eye: an outlined almond with a pupil, accent while on.
                    Rectangle {
                        id: eye
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 11
                        radius: 6
                        color: "transparent"
                        border.width: 1.5
                        border.color: entry.on ? Theme.accent : Theme.mutedText
                        Rectangle {
                            anchors.centerIn: parent
                            width: 5
                            height: 5
                            radius: 2.5
                            color: entry.on ? Theme.accent : "transparent"
                            border.color: entry.on ? Theme.accent : Theme.mutedText
                        }
                    }
                    Text {
                        anchors.left: eye.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: opacitySlider.visible ? opacitySlider.width + 12 : 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: content.tx[entry.modelData.labelKey]
                        color: entry.on ? Theme.text : Theme.mutedText
                        font.pixelSize: Theme.bodyPixelSize
                        elide: Text.ElideRight
                    }
                }

                ThemedSlider {
                    id: opacitySlider
                    objectName: entry.modelData.layerKey + "Opacity"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 72
                    visible: entry.modelData.hasSlider && entry.on
                    from: 0
                    to: 100
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    accessibleName: content.tx.layer_opacity
                    value: content.layers.revision >= 0 ? content.layers.opacityPercent(entry.modelData.layerKey) : 0
                    onMoved: {
                        content.layers.setOpacityPercent(entry.modelData.layerKey, Math.round(value))
                        value = Qt.binding(() => content.layers.revision >= 0
                                           ? content.layers.opacityPercent(entry.modelData.layerKey) : 0)
                    }
                }
            }

            Row {
                readonly property bool isGrace: entry.modelData.switchId === "graceToggle"
                // Only the water-storage row has a year; the names belong to it alone.
                objectName: isGrace ? "graceYearRow" : ""
                visible: isGrace && entry.on && content.layers.graceYearCount > 0
                x: 34
                width: parent.width - x
                height: visible ? 28 : 0
                spacing: 8
                ThemedSlider {
                    objectName: parent.isGrace ? "graceYearSlider" : ""
                    width: parent.width - graceYearText.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: Math.max(0, content.layers.graceYearCount - 1)
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    value: content.layers.graceYearIndex
                    onMoved: {
                        content.layers.setGraceYearIndex(Math.round(value))
                        value = Qt.binding(() => content.layers.graceYearIndex)
                    }
                }
                Text {
                    id: graceYearText
                    objectName: parent.isGrace ? "graceYearValue" : ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: content.layers.graceYearShown
                    color: Theme.accent
                    font.pixelSize: Theme.bodyPixelSize
                }
            }
        }
    }
}

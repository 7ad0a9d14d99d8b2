import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The settings panel's rows: the language buttons, then every setting with its read-out.
Column {
    id: content

    // The panel's sections, each its own view-model; every control calls its setting's one setter.
    required property QuakeDisplaySettings quakeDisplay
    required property GlobeSettings globe
    required property TimeSettings time
    required property UpdateSettings updates
    required property LanguageModel language
    readonly property var tx: language.texts

    width: parent ? parent.width : 0
    spacing: 14

    Flow {
        objectName: "langSwitcher"
        width: parent.width
        spacing: 5
        Repeater {
            model: content.language.languages
            delegate: AbstractButton {
                id: langButton
                required property string modelData
                objectName: "langBtn_" + modelData
                // The language in force has no button; the other seven are offered.
                visible: modelData !== content.language.currentLang
                implicitWidth: 31
                implicitHeight: 26
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData
                onClicked: content.language.applyLanguage(modelData)
                background: Rectangle {
                    radius: 7
                    color: langButton.hovered ? Theme.hoverFill : Theme.controlFill
                    border.color: Theme.border
                    FocusRing {
                        shown: langButton.visualFocus
                        targetRadius: 7
                    }
                }
                contentItem: Text {
                    text: langButton.modelData.toUpperCase()
                    color: Theme.text
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Column {
        width: parent.width
        spacing: 4
        Item {
            width: parent.width
            height: Math.max(magLabel.implicitHeight, magReadout.implicitHeight)
            Text {
                id: magLabel
                anchors.left: parent.left
                anchors.right: magReadout.left
                anchors.rightMargin: 8
                text: content.tx.settings_mag_label
                color: Theme.text
                font.pixelSize: Theme.bodyPixelSize
                wrapMode: Text.Wrap
            }
            Text {
                id: magReadout
                objectName: "magVal"
                anchors.right: parent.right
                text: content.quakeDisplay.magVal
                color: Theme.accent
                font.pixelSize: Theme.bodyPixelSize
            }
        }
        MagRange {
            objectName: "magRange"
            width: parent.width
            settings: content.quakeDisplay
            minAccessibleName: content.tx.settings_mag_min_aria
            maxAccessibleName: content.tx.settings_mag_max_aria
        }
    }

    SettingRow {
        label: content.tx.settings_traillength_label
        readout: content.time.trailLengthVal
        sliderName: "trailLength"
        readoutName: "trailLengthVal"
        from: 1
        to: content.time.dayTrailMax
        stepSize: 1
        value: content.time.dayTrailLength
        onMoved: v => content.time.setDayTrailLength(Math.round(v))
        onReleased: content.time.commitDayTrailLength()
    }

    SettingRow {
        label: content.tx.settings_quakesize_label
        readout: content.quakeDisplay.quakeSizeNotch
        sliderName: "quakeSize"
        readoutName: "quakeSizeVal"
        from: 1
        to: 10
        stepSize: 1
        value: content.quakeDisplay.quakeSizeNotch
        onMoved: v => content.quakeDisplay.setQuakeSizeNotch(Math.round(v))
        leading: CheckBox {
            id: autoBox
            objectName: "quakeSizeAutoToggle"
            text: content.tx.settings_quakesize_auto_label
            checked: content.quakeDisplay.quakeSizeAutoZoom
            onToggled: {
                content.quakeDisplay.setQuakeSizeAuto(checked)
                checked = Qt.binding(() => content.quakeDisplay.quakeSizeAutoZoom)
            }
            padding: 0
            spacing: 5
            indicator: Rectangle {
                implicitWidth: 14
                implicitHeight: 14
                x: autoBox.leftPadding
                y: (autoBox.height - height) / 2
                radius: 3
                color: autoBox.checked ? Theme.accent : Theme.controlFill
                border.color: autoBox.checked ? Theme.accent : Theme.mutedText
                Text {
                    anchors.centerIn: parent
                    text: autoBox.checked ? "✓" : ""
                    color: Theme.textOnAccent
                    font.pixelSize: 11
                    font.bold: true
                }
                FocusRing {
                    shown: autoBox.visualFocus
                    targetRadius: 3
                }
            }
            contentItem: Text {
                leftPadding: autoBox.indicator.width + autoBox.spacing
                text: autoBox.text
                color: Theme.mutedText
                font.pixelSize: Theme.smallPixelSize
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    SettingRow {
        objectName: "rowRotSpeed"
        enabled: !content.globe.flatMode
        label: content.tx.settings_rotspeed_label
        readout: content.globe.rotShownVal
        sliderName: "rotSpeed"
        readoutName: "rotVal"
        from: 0
        to: 0.3
        stepSize: 0.01
        value: content.globe.rotShown
        onMoved: v => content.globe.setRotationSpeed(v)
    }

    SettingRow {
        label: content.tx.settings_opacity_label
        readout: content.globe.opacityVal
        sliderName: "globeOpacityRange"
        readoutName: "opacityVal"
        from: 0.05
        to: 1
        stepSize: 0.05
        value: content.globe.globeOpacity
        onMoved: v => content.globe.setGlobeOpacity(v)
    }

    SettingRow {
        label: content.tx.settings_earth_texture
        readout: content.globe.earthTexVal
        sliderName: "earthTexRange"
        readoutName: "earthTexVal"
        from: 0
        to: 1
        stepSize: 0.02
        value: content.globe.earthTexOpacity
        onMoved: v => content.globe.setEarthTexture(v)
    }

    SettingRow {
        objectName: "rowBackDarken"
        enabled: !content.globe.flatMode
        label: content.tx.settings_backdarken_label
        readout: content.globe.backDarkenShownVal
        sliderName: "backDarken"
        readoutName: "backDarkenVal"
        from: 0
        to: 1
        stepSize: 0.02
        value: content.globe.backDarkenShown
        onMoved: v => content.globe.setBackDarken(v)
    }

    Column {
        objectName: "rowDepthScale"
        width: parent.width
        spacing: 4
        Text {
            width: parent.width
            text: content.tx.settings_depthscale_label
            color: Theme.text
            font.pixelSize: Theme.bodyPixelSize
            wrapMode: Text.Wrap
        }
        Flow {
            width: parent.width
            spacing: 12
            Repeater {
                model: [{ name: "depthScaleExaggerated", mode: "exaggerated", key: "settings_depthscale_exaggerated" },
                        { name: "depthScaleReal", mode: "real", key: "settings_depthscale_real" }]
                delegate: RadioButton {
                    id: radio
                    required property var modelData
                    objectName: modelData.name
                    text: content.tx[modelData.key]
                    checked: content.globe.depthScaleMode === modelData.mode
                    onClicked: {
                        content.globe.setDepthScaleMode(modelData.mode)
                        checked = Qt.binding(() => content.globe.depthScaleMode === radio.modelData.mode)
                    }
                    padding: 0
                    spacing: 6
                    indicator: Rectangle {
                        implicitWidth: 14
                        implicitHeight: 14
                        x: radio.leftPadding
                        y: (radio.height - height) / 2
                        radius: 7
                        color: Theme.controlFill
                        border.color: radio.checked ? Theme.accent : Theme.mutedText
                        Rectangle {
                            anchors.centerIn: parent
                            width: 6
                            height: 6
                            radius: 3
                            color: Theme.accent
                            visible: radio.checked
                        }
                        FocusRing {
                            shown: radio.visualFocus
                            targetRadius: 7
                        }
                    }
                    contentItem: Text {
                        leftPadding: radio.indicator.width + radio.spacing
                        text: radio.text
                        color: radio.checked ? Theme.text : Theme.mutedText
                        font.pixelSize: Theme.bodyPixelSize
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        Text {
            objectName: "depthScaleHint"
            width: parent.width
            text: content.globe.depthScaleHint
            color: Theme.mutedText
            font.pixelSize: Theme.smallPixelSize
            wrapMode: Text.Wrap
        }
    }

    // The button and the installed version side by side while they fit, else one under the other.
    Flow {
        objectName: "rowUpdateCheck"
        visible: content.updates.updateCheckOffered
        width: parent.width
        spacing: 8
        Button {
            id: updateCheckBtn
            objectName: "updateCheckBtn"
            text: content.tx.update_check_btn
            enabled: !content.updates.updateCheckBusy
            onClicked: content.updates.requestCheck()
        }
        Text {
            objectName: "appVersionHint"
            height: Math.max(implicitHeight, updateCheckBtn.height)
            width: Math.min(implicitWidth, parent.width)
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: content.updates.appVersionHint
            color: Theme.mutedText
            font.pixelSize: Theme.smallPixelSize
        }
    }
}

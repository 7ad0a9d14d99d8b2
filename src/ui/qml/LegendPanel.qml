import QtQuick
import Vellora.Ui

// The legend: title, depth ramp, magnitude key, the keys of the optional layers, and the
// loading row shown while anything is being fetched.
PanelCard {
    id: legend

    required property StatsModel stats
    required property LayersModel layers
    required property LanguageModel language
    readonly property var tx: language.texts

    implicitHeight: column.implicitHeight + 2 * Theme.panelPadding

    component ShadowText: Text {
        color: Theme.text
        font.pixelSize: Theme.smallPixelSize
        style: Text.Raised
        styleColor: Theme.textShadow
    }
    component GradientBar: Rectangle {
        default property alias stops: ramp.stops
        width: parent.width
        height: 10
        radius: 5
        gradient: Gradient {
            id: ramp
            orientation: Gradient.Horizontal
        }
    }
    component LabelRow: Item {
        property string leftText
        property string middleText
        property string rightText
        width: parent.width
        height: Math.max(l.implicitHeight, m.implicitHeight, r.implicitHeight)
        ShadowText { id: l; text: parent.leftText; color: Theme.mutedText; font.pixelSize: 10 }
        ShadowText {
            id: m
            anchors.left: l.right
            anchors.right: r.left
            anchors.margins: 6
            text: parent.middleText
            color: Theme.mutedText
            font.pixelSize: 10
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        ShadowText { id: r; anchors.right: parent.right; text: parent.rightText; color: Theme.mutedText; font.pixelSize: 10 }
    }

    Column {
        id: column
        x: Theme.panelPadding
        y: Theme.panelPadding
        width: parent.width - 2 * Theme.panelPadding
        spacing: 7

        ShadowText {
            objectName: "legendTitle"
            width: parent.width
            text: legend.tx.app_title
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Heading {
            width: parent.width
            text: legend.tx.legend_depth
        }
        GradientBar {
            objectName: "depthGradient"
            GradientStop { position: 0; color: Theme.depthStops[0] }
            GradientStop { position: 1 / 3; color: Theme.depthStops[1] }
            GradientStop { position: 2 / 3; color: Theme.depthStops[2] }
            GradientStop { position: 1; color: Theme.depthStops[3] }
        }
        LabelRow {
            leftText: "0"
            middleText: legend.tx.grad_surface_core
            rightText: "700+"
        }
        Item {
            objectName: "magLegend"
            width: parent.width
            height: 18
            Rectangle { id: smallDot; width: 6; height: 6; radius: 3; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
            ShadowText {
                id: magMin
                objectName: "magLegendMin"
                anchors.left: smallDot.right
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: legend.stats.magLegendMin
            }
            ShadowText {
                anchors.left: magMin.right
                anchors.right: magMax.left
                anchors.margins: 6
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: legend.tx.grad_magnitude
                color: Theme.mutedText
                elide: Text.ElideRight
            }
            ShadowText {
                id: magMax
                objectName: "magLegendMax"
                anchors.right: bigDot.left
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: legend.stats.magLegendMax
            }
            Rectangle { id: bigDot; anchors.right: parent.right; width: 16; height: 16; radius: 8; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            objectName: "legendPlates"
            visible: legend.layers.platesOn
            width: parent.width
            spacing: 8
            Rectangle { width: 18; height: 2; color: Theme.plateKey; anchors.verticalCenter: parent.verticalCenter }
            ShadowText { text: legend.tx.legend_plates; width: parent.width - 26; wrapMode: Text.Wrap }
        }
        Column {
            objectName: "legendHeatFlow"
            visible: legend.layers.heatFlowOn
            width: parent.width
            spacing: 4
            ShadowText { text: legend.tx.legend_heatflow; width: parent.width; wrapMode: Text.Wrap }
            GradientBar {
                objectName: "heatFlowGradient"
                GradientStop { position: 0; color: "#1e3a8a" }
                GradientStop { position: 0.2; color: "#0ea5e9" }
                GradientStop { position: 0.4; color: "#a7f3d0" }
                GradientStop { position: 0.6; color: "#fbbf24" }
                GradientStop { position: 0.8; color: "#f97316" }
                GradientStop { position: 1; color: "#dc2626" }
            }
            LabelRow { leftText: "20"; middleText: "65"; rightText: "200+" }
        }
        Column {
            objectName: "legendGrace"
            visible: legend.layers.graceOn
            width: parent.width
            spacing: 4
            Row {
                width: parent.width
                spacing: 0
                ShadowText { text: legend.tx.legend_grace + " · " }
                ShadowText { objectName: "legendGraceYear"; text: legend.layers.graceYearShown; color: Theme.accent }
            }
            GradientBar {
                objectName: "graceGradient"
                GradientStop { position: 0; color: "#7f1d1d" }
                GradientStop { position: 1 / 6; color: "#ea580c" }
                GradientStop { position: 2 / 6; color: "#fde68a" }
                GradientStop { position: 3 / 6; color: "#e5e7eb" }
                GradientStop { position: 4 / 6; color: "#7dd3fc" }
                GradientStop { position: 5 / 6; color: "#2563eb" }
                GradientStop { position: 1; color: "#1e3a8a" }
            }
            LabelRow { leftText: "−50"; middleText: legend.tx.legend_grace_mid; rightText: "+50" }
        }
        Column {
            objectName: "legendLoading"
            visible: legend.stats.loading
            width: parent.width
            spacing: 5
            ShadowText { text: legend.tx.legend_loading; color: "white"; width: parent.width; wrapMode: Text.Wrap }
            Rectangle {
                id: loadTrack
                width: parent.width
                height: 10
                radius: 5
                color: Qt.rgba(1, 1, 1, 0.14)
                clip: true
                Rectangle {
                    id: segment
                    objectName: "legendLoadingBar"
                    height: parent.height
                    radius: 5
                    color: "white"
                    // With reduced motion the bar stands still at full width.
                    width: legend.stats.reducedMotion ? parent.width : parent.width * 0.4
                    opacity: legend.stats.reducedMotion ? 0.55 : 1
                    NumberAnimation on x {
                        running: legend.stats.loading && !legend.stats.reducedMotion
                        from: -segment.width
                        to: segment.width * 2.5
                        duration: 1150
                        loops: Animation.Infinite
                        easing.type: Easing.InOutQuad
                    }
                }
            }
        }
    }
}

pragma Singleton
import QtQuick
import Vellora.Ui

// Colours, sizes and the narrow-screen breakpoint shared by every panel.
QtObject {
    readonly property color windowBackground: "#05070d"
    readonly property color panelBackground: Qt.rgba(12 / 255, 18 / 255, 32 / 255, 0.93)
    readonly property color border: "#1e2a44"
    readonly property color text: "#dbe4f5"
    readonly property color mutedText: "#8593ad"
    readonly property color accent: "#4fd1ff"
    readonly property color hoverFill: "#132038"
    readonly property color controlFill: "#0a0f1c"
    readonly property color textOnAccent: "#04121c"
    readonly property color rule: Qt.rgba(22 / 255, 34 / 255, 58 / 255, 0.56)
    readonly property color textShadow: Qt.rgba(0, 0, 0, 0.85)
    readonly property color overlayDim: Qt.rgba(2 / 255, 5 / 255, 12 / 255, 0.65)
    readonly property color modalDim: Qt.rgba(2 / 255, 5 / 255, 12 / 255, 0.74)
    readonly property color selectBackdrop: Qt.rgba(0, 0, 0, 0.8)
    readonly property color plateKey: Qt.rgba(1, 138 / 255, 74 / 255, 0.5)
    readonly property color danger: "#ff8c42"

    readonly property int narrowBreakpoint: Breakpoints.narrowWidth
    readonly property int margin: 16
    readonly property int panelRadius: 12
    readonly property int panelPadding: 12
    readonly property int sidebarWidth: 260
    readonly property int rightColumnWidth: 290
    readonly property int roundButtonSize: 42
    readonly property int roundButtonPitch: 48
    readonly property int headingPixelSize: 11
    readonly property real headingLetterSpacing: 0.8
    readonly property int bodyPixelSize: 12
    readonly property int smallPixelSize: 11
    readonly property int focusRingWidth: 2
    readonly property int focusRingOffset: 2
    readonly property real disabledOpacity: 0.38
    readonly property int footerMinHeight: 32

    // The depth ramp's four stops, evenly spaced along the legend's bar.
    readonly property var depthStops: ["#ffe066", "#ff8c42", "#ff3b3b", "#7a1fff"]

    function isNarrow(width) {
        return width <= narrowBreakpoint
    }
}

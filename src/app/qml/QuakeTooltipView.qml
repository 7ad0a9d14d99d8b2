import QtQuick
import Vellora.Ui

// The hover tooltip of a quake: rich text from the application (outside texts escaped in it),
// placed where it fits; it never takes pointer input.
Rectangle {
    id: box

    required property TooltipModel tooltip

    objectName: "tooltip"
    enabled: false
    x: Math.round(tooltip.x)
    y: Math.round(tooltip.y)
    width: content.width + 24
    height: content.height + 20
    visible: tooltip.shown
    radius: 8
    color: Qt.rgba(0x0a / 255, 0x0f / 255, 0x1c / 255, 0.96)
    border.width: 1
    border.color: Qt.rgba(0x4f / 255, 0xd1 / 255, 1, 0.35)

    // A soft drop shadow, a little lower than the box.
    SoftShadow {
        target: box
        drop: 4
        targetRadius: box.radius
        strength: 0.22
        fade: 0.06
    }

    onWidthChanged: tooltip.setMeasuredSize(width, height)
    onHeightChanged: tooltip.setMeasuredSize(width, height)

    Text {
        id: content
        x: 12
        y: 10
        width: Math.min(implicitWidth, 220 - 24)
        text: box.tooltip.html
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        color: "#dbe4f5"
        font.pixelSize: 12
        lineHeight: 1.25
    }
}

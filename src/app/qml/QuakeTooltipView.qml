import QtQuick

// The hover tooltip of a quake: rich text from the application, placed where it fits.
Rectangle {
    id: box

    required property QtObject tooltip

    x: Math.round(tooltip.x)
    y: Math.round(tooltip.y)
    width: content.width + 20
    height: content.height + 16
    visible: tooltip.shown
    radius: 8
    color: Qt.rgba(6 / 255, 10 / 255, 16 / 255, 0.92)
    border.width: 1
    border.color: Qt.rgba(0x4f / 255, 0xd1 / 255, 1, 0.35)

    onWidthChanged: tooltip.setMeasuredSize(width, height)
    onHeightChanged: tooltip.setMeasuredSize(width, height)

    Text {
        id: content
        x: 10
        y: 8
        width: Math.min(implicitWidth, 320)
        text: box.tooltip.html
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        color: "#c9d6e3"
        font.pixelSize: 12
        lineHeight: 1.25
    }
}

import QtQuick

// Names of towns and their country near the selected quake or the middle of the view, placed by
// the application each frame. A town's name follows a white dot on the town; a country's name is
// centred on its label point in spaced grey capitals. Takes no pointer input.
Item {
    id: labels

    objectName: "placeLabels"
    property alias model: repeater.model
    enabled: false

    Repeater {
        id: repeater

        delegate: Item {
            required property string labelText
            required property bool country
            required property real labelX
            required property real labelY
            required property bool shown

            objectName: "place-label"
            x: labelX
            y: labelY
            width: row.implicitWidth
            height: row.implicitHeight
            visible: shown

            Row {
                id: row
                spacing: 5
                Rectangle {
                    visible: !country
                    anchors.verticalCenter: parent.verticalCenter
                    width: 5
                    height: 5
                    radius: 2.5
                    color: "#f2f4f8"
                    border.width: 0.75
                    border.color: Qt.rgba(0, 0, 0, 0.6)
                }
                Text {
                    text: labelText
                    textFormat: Text.PlainText
                    color: country ? Qt.rgba(200 / 255, 208 / 255, 222 / 255, 0.65)
                                   : Qt.rgba(225 / 255, 230 / 255, 240 / 255, 0.85)
                    // 9.5 and 10 px at 96 dpi, as the application measures them.
                    font.pointSize: country ? 7.125 : 7.5
                    font.weight: country ? Font.DemiBold : Font.Medium
                    font.letterSpacing: country ? 0.8 : 0
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.8)
                }
            }
        }
    }
}

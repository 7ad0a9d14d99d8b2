import QtQuick
import Vellora.Ui

// Place names of the freshest quakes, placed by the application each frame.
Item {
    id: labels

    objectName: "quakeLabels"
    property alias model: repeater.model
    readonly property bool narrow: Theme.isNarrow(width)

    Repeater {
        id: repeater

        delegate: Item {
            required property string magText
            required property string placeText
            required property real labelX
            required property real labelY
            required property real labelWidth
            required property real labelHeight
            required property bool shown

            x: Math.round(labelX - labelWidth / 2)
            y: Math.round(labelY - labelHeight / 2)
            width: labelWidth
            height: labelHeight
            visible: shown

            Row {
                anchors.centerIn: parent
                spacing: 4
                Repeater {
                    model: [magText, placeText]
                    Text {
                        id: labelText
                        required property string modelData
                        required property int index
                        text: modelData
                        color: index === 0 ? "#4fd1ff" : "white"
                        font.pointSize: labels.narrow ? 7.125 : 7.875
                        font.weight: Font.DemiBold
                        textFormat: Text.PlainText
                        // The dark shadow: a blurred-looking copy a pixel lower, behind the text.
                        Text {
                            z: -1
                            y: 1
                            text: labelText.text
                            font: labelText.font
                            textFormat: Text.PlainText
                            color: Qt.rgba(0, 0, 0, 0.8)
                            style: Text.Outline
                            styleColor: Qt.rgba(0, 0, 0, 0.35)
                        }
                    }
                }
            }
        }
    }
}

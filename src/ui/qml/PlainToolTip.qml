import QtQuick
import QtQuick.Controls.Basic

// A tooltip whose text is shown exactly as given, never read as markup: for texts that come from
// the services (place names, titles).
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.pixelSize: Theme.smallPixelSize
    }
    background: Rectangle {
        color: Theme.panelBackground
        border.color: Theme.border
        radius: 6
    }
}

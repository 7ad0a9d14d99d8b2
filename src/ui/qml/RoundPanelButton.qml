import QtQuick

// One of the narrow screen's round panel buttons.
IconButton {
    size: Theme.roundButtonSize
    round: true
    glyphPixelSize: 17
}

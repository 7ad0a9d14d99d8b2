import QtQuick

// A panel heading: small muted capitals.
Text {
    color: Theme.mutedText
    font.pixelSize: Theme.headingPixelSize
    font.letterSpacing: Theme.headingLetterSpacing
    font.capitalization: Font.AllUppercase
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
}

import QtQuick

// A panel heading: small muted capitals. Its text comes upper-cased by the interface language's
// rules (LanguageModel.upper: "DERİNLİK" in Turkish); the font's own capitals ignore the language.
Text {
    color: Theme.mutedText
    font.pixelSize: Theme.headingPixelSize
    font.letterSpacing: Theme.headingLetterSpacing
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
}

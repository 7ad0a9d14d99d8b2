import QtQuick
import Vellora.Ui
import QtQuick.Controls.Basic

// The place search's field: each edit asks the search, the arrow keys move through its results,
// Return takes the highlighted one and Escape closes them. Without a search (previews) it only
// takes text.
PanelCard {
    id: card

    required property PlaceSearchModel search
    required property LanguageModel language
    readonly property var tx: language.texts

    TextField {
        id: searchField
        objectName: "searchInput"
        anchors.fill: parent
        anchors.margins: 4
        placeholderText: card.tx.search_placeholder
        placeholderTextColor: Theme.mutedText
        color: Theme.text
        font.pixelSize: Theme.bodyPixelSize
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: card.tx.search_aria
        background: Rectangle {
            radius: 8
            color: Theme.controlFill
            border.color: searchField.activeFocus ? Theme.accent : Theme.border
        }
        onTextEdited: if (card.search) card.search.edit(text)
        onActiveFocusChanged: {
            if (!card.search) return
            if (activeFocus) card.search.fieldFocused(text)
            else card.search.fieldBlurred()
        }
        Keys.onDownPressed: if (card.search) card.search.move(1)
        Keys.onUpPressed: if (card.search) card.search.move(-1)
        Keys.onReturnPressed: if (card.search) card.search.accept()
        Keys.onEnterPressed: if (card.search) card.search.accept()
        Keys.onEscapePressed: if (card.search) card.search.close()
        Connections {
            target: card.search
            function onFocusRequested() {
                searchField.text = ""
                searchField.forceActiveFocus()
            }
            function onClosed() {
                searchField.text = ""
                searchField.focus = false
            }
        }
    }
}

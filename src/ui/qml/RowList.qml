import QtQuick
import QtQuick.Controls.Basic

// A list of rows that is one stop of the Tab order: Up and Down (Page Up, Page Down, Home, End)
// move the current row, which is ringed and kept in view, and Enter or Space activates it.
ListView {
    id: list

    property string accessibleName

    activeFocusOnTab: true
    keyNavigationEnabled: true
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 1
    Accessible.role: Accessible.List
    Accessible.name: accessibleName
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
        width: 6
    }

    function showCurrent() {
        if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
    }
    onCurrentIndexChanged: if (activeFocus) showCurrent()
    onActiveFocusChanged: if (activeFocus) showCurrent()

    Keys.onPressed: event => {
        const page = Math.max(1, Math.floor(height / 25))
        const k = event.key
        if (k === Qt.Key_Return || k === Qt.Key_Enter || k === Qt.Key_Space) {
            if (currentItem) currentItem.clicked()
        } else if (k === Qt.Key_Up || k === Qt.Key_Down) {
            // At either end too: an arrow in a list never goes on to turn the globe.
            currentIndex = Math.max(0, Math.min(count - 1, currentIndex + (k === Qt.Key_Down ? 1 : -1)))
        } else if (k === Qt.Key_Left || k === Qt.Key_Right) {
            // Nothing to move sideways; kept from the globe all the same.
        } else if (k === Qt.Key_Home) {
            currentIndex = 0
        } else if (k === Qt.Key_End) {
            currentIndex = count - 1
        } else if (k === Qt.Key_PageDown) {
            currentIndex = Math.min(count - 1, currentIndex + page)
        } else if (k === Qt.Key_PageUp) {
            currentIndex = Math.max(0, currentIndex - page)
        } else {
            return
        }
        event.accepted = true
    }
}

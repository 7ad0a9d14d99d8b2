pragma Singleton
import QtQuick

// How the panels' scrolling columns and lists follow the wheel, the keyboard and the focus: the
// innermost one that can still move takes the step, and a focused control inside them is always
// scrolled into view.
QtObject {
    // Pixels per wheel notch (a notch is 120 in angle units) and the margin kept around a revealed
    // control.
    readonly property real notchPixels: 60
    readonly property real revealMargin: 10

    function isFlickable(item) {
        return item && item.contentY !== undefined && item.contentHeight !== undefined
               && item.flickableDirection !== undefined
    }

    // The top and bottom contentY the column can take.
    function lowest(flick) { return flick.originY - flick.topMargin }
    function highest(flick) {
        return Math.max(lowest(flick), flick.originY + flick.contentHeight + flick.bottomMargin - flick.height)
    }

    // Moves `flick` by dy pixels (positive: further down the content); true when it moved.
    function scrollBy(flick, dy) {
        if (!flick.visible) return false
        const target = Math.max(lowest(flick), Math.min(highest(flick), flick.contentY + dy))
        if (Math.abs(target - flick.contentY) < 0.5) return false
        flick.cancelFlick()
        flick.contentY = target
        return true
    }

    // A step along the columns around `item`, innermost first; true when one of them moved.
    function scrollAround(item, dy) {
        for (let p = item; p; p = p.parent) {
            if (isFlickable(p.scrollBody) && scrollBy(p.scrollBody, dy)) return true
            if (isFlickable(p) && scrollBy(p, dy)) return true
        }
        return false
    }

    function wheel(item, event) {
        const dy = event.pixelDelta.y !== 0 ? -event.pixelDelta.y : -event.angleDelta.y / 120 * notchPixels
        if (dy !== 0) scrollAround(item, dy)
    }

    // Page Up and Down, Home and End on any control inside a column that left them unhandled.
    function key(flick, event) {
        const page = Math.max(40, flick.height - 40)
        let dy = 0
        if (event.key === Qt.Key_PageDown) dy = page
        else if (event.key === Qt.Key_PageUp) dy = -page
        else if (event.key === Qt.Key_Home && (event.modifiers & Qt.ControlModifier)) dy = -1e9
        else if (event.key === Qt.Key_End && (event.modifiers & Qt.ControlModifier)) dy = 1e9
        else return
        event.accepted = scrollBy(flick, dy)
    }

    // Scrolls every column around `item` so that it, with a small margin, is in view.
    function reveal(item) {
        if (!item) return
        for (let p = item.parent; p; p = p.parent) {
            if (!isFlickable(p) || !p.visible) continue
            const r = item.mapToItem(p.contentItem, 0, 0, item.width, item.height)
            const top = r.y - revealMargin
            const bottom = r.y + r.height + revealMargin
            let target = p.contentY
            if (r.height + 2 * revealMargin > p.height || top < p.contentY) target = top
            else if (bottom > p.contentY + p.height) target = bottom - p.height
            target = Math.max(lowest(p), Math.min(highest(p), target))
            if (Math.abs(target - p.contentY) >= 0.5) {
                p.cancelFlick()
                p.contentY = target
            }
        }
    }
}

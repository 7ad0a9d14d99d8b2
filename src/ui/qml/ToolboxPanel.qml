import QtQuick
import Vellora.Ui

// The toolbox: zoom, north, drag modes, flat map and globe, and the headset button.
PanelCard {
    id: toolbox

    required property LanguageModel language
    readonly property var tx: language.texts
    // The drag mode in force ("rotate", "pan", "pivot") and the projection, for the active marks.
    property string dragMode: "rotate"
    property bool flatMode: false

    signal toolActivated(string name)

    function isActive(name) {
        switch (name) {
        case "toolRotate": return dragMode === "rotate"
        case "toolMove": return dragMode === "pan"
        case "toolPivot": return dragMode === "pivot"
        case "toolFlat": return flatMode
        case "toolGlobe": return !flatMode
        }
        return false
    }

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 12

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Repeater {
            model: [{ name: "toolZoomIn", glyph: "+", key: "tool_zoom_in_aria" },
                    { name: "toolZoomOut", glyph: "−", key: "tool_zoom_out_aria" },
                    { name: "toolNorth", glyph: "N", key: "tool_north_aria" },
                    { name: "toolRotate", glyph: "⟳", key: "tool_rotate_aria" },
                    { name: "toolMove", glyph: "✥", key: "tool_move_aria" },
                    { name: "toolPivot", glyph: "◎", key: "tool_pivot_aria" },
                    { name: "toolFlat", glyph: "▭", key: "tool_flat_aria" },
                    { name: "toolGlobe", glyph: "◯", key: "tool_globe_aria" },
                    { name: "toolXr", glyph: "VR", key: "tool_xr_aria" }]
            delegate: IconButton {
                required property var modelData
                objectName: modelData.name
                size: 32
                glyph: modelData.glyph
                glyphPixelSize: modelData.glyph.length > 1 ? 11 : 15
                accessibleName: toolbox.tx[modelData.key]
                active: toolbox.isActive(modelData.name)
                onClicked: toolbox.toolActivated(modelData.name)
            }
        }
    }
}

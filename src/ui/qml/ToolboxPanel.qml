import QtQuick
import QtQuick.Shapes
import Vellora.Ui

// The toolbox: the place search, the drag modes, the zoom steps, flat map and globe, the headset
// and the north compass. On wide
// screens one row that never wraps; on narrow screens a full-width strip with larger buttons.
PanelCard {
    id: toolbox

    required property LanguageModel language
    readonly property var tx: language.texts
    // The drag mode in force ("rotate", "pan", "pivot") and the projection, for the active marks.
    property string dragMode: "rotate"
    property bool flatMode: false
    property bool narrow: false
    // The compass readout (CompassModel); the dial stands still without one.
    property CompassModel compass: null
    // The headset button's model (HeadsetModel); the button shows only with one.
    property HeadsetModel headset: null
    // The place search the magnifier opens and closes; the button shows only with one, on wide
    // screens.
    property PlaceSearchModel search: null
    readonly property int buttonSize: narrow ? 36 : 30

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

    component Divider: Rectangle {
        width: 1
        height: toolbox.buttonSize - 10
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: Theme.border
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: toolbox.narrow ? 4 : 6

        ToolboxButton {
            id: searchButton
            objectName: "toolSearch"
            // A narrow strip has no room for it: there the field stays shown beside the legend.
            visible: toolbox.search !== null && !toolbox.narrow
            size: toolbox.buttonSize
            glyph: "⌕"
            glyphPixelSize: 16
            accessibleName: toolbox.tx.search_aria
            active: toolbox.search !== null && toolbox.search.open
            // Taking the focus from the open field starts its close on blur; what the press saw
            // decides, so a slow press still closes it.
            property bool openAtPress: false
            onPressed: openAtPress = active
            onClicked: {
                if (openAtPress || active) toolbox.search.close()
                else toolbox.search.openSearch()
                openAtPress = false
            }
        }
        Divider { visible: searchButton.visible }
        Repeater {
            model: [{ name: "toolRotate", glyph: "⟳", key: "tool_rotate_aria" },
                    { name: "toolMove", glyph: "✥", key: "tool_move_aria" },
                    { name: "toolPivot", glyph: "◎", key: "tool_pivot_aria" },
                    { name: "toolZoomIn", glyph: "+", key: "tool_zoom_in_aria" },
                    { name: "toolZoomOut", glyph: "−", key: "tool_zoom_out_aria" }]
            delegate: ToolboxButton {
                required property var modelData
                objectName: modelData.name
                size: toolbox.buttonSize
                glyph: modelData.glyph
                accessibleName: toolbox.tx[modelData.key]
                active: toolbox.isActive(modelData.name)
                onClicked: toolbox.toolActivated(modelData.name)
            }
        }
        Divider {}
        Repeater {
            model: [{ name: "toolFlat", glyph: "▭", key: "tool_flat_aria" },
                    { name: "toolGlobe", glyph: "◯", key: "tool_globe_aria" }]
            delegate: ToolboxButton {
                required property var modelData
                objectName: modelData.name
                size: toolbox.buttonSize
                glyph: modelData.glyph
                accessibleName: toolbox.tx[modelData.key]
                active: toolbox.isActive(modelData.name)
                onClicked: toolbox.toolActivated(modelData.name)
            }
        }
        // The headset button: starts or ends a session, or opens the notice without a headset.
        ToolboxButton {
            objectName: "toolXR"
            visible: toolbox.headset !== null
            size: toolbox.buttonSize
            glyph: "VR"
            glyphPixelSize: 11
            accessibleName: toolbox.tx.tool_xr_aria
            active: toolbox.headset !== null && toolbox.headset.active
            onClicked: toolbox.headset.press()
        }
        Item { width: 2; height: 1 }

        // The compass: the globe's north axis as seen on screen; pressing it puts north up.
        ToolboxButton {
            id: north
            objectName: "toolNorth"
            implicitWidth: 44
            implicitHeight: 32
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: toolbox.tx.tool_north_aria
            boxless: true
            onClicked: toolbox.toolActivated("toolNorth")

            Item {
                id: dial
                width: 38
                height: 38
                anchors.centerIn: parent
                readonly property real unit: width / 24
                readonly property color ink: north.hovered ? Theme.accent : Theme.mutedText

                Shape {
                    anchors.fill: parent
                    ShapePath {
                        // The bezel: the fixed frame the needle's length is read against.
                        strokeColor: Qt.rgba(dial.ink.r, dial.ink.g, dial.ink.b, 0.42)
                        strokeWidth: 1.2 * dial.unit
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: 12 * dial.unit
                            centerY: 12 * dial.unit
                            radiusX: 9 * dial.unit
                            radiusY: 9 * dial.unit
                            startAngle: 0
                            sweepAngle: 360
                        }
                    }
                }
                Shape {
                    id: equator
                    objectName: "northEquator"
                    readonly property real radiusY: toolbox.compass ? toolbox.compass.equatorRadiusY : 0.4
                    anchors.fill: parent
                    rotation: toolbox.compass ? toolbox.compass.equatorAngle : 0
                    ShapePath {
                        strokeColor: Qt.rgba(dial.ink.r, dial.ink.g, dial.ink.b, 0.42)
                        strokeWidth: 1.2 * dial.unit
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: 12 * dial.unit
                            centerY: 12 * dial.unit
                            radiusX: 9 * dial.unit
                            radiusY: Math.max(0.05, equator.radiusY) * dial.unit
                            startAngle: 0
                            sweepAngle: 360
                        }
                    }
                }
                Shape {
                    id: needle
                    objectName: "northNeedle"
                    readonly property real lengthScale: toolbox.compass ? toolbox.compass.needleScale : 1
                    anchors.fill: parent
                    opacity: toolbox.compass ? toolbox.compass.needleOpacity : 1
                    rotation: toolbox.compass ? toolbox.compass.needleAngle : 0
                    transform: Scale {
                        origin.x: dial.width / 2
                        origin.y: dial.height / 2
                        yScale: needle.lengthScale
                    }
                    ShapePath {
                        strokeColor: dial.ink
                        strokeWidth: 2 * dial.unit
                        fillColor: "transparent"
                        startX: 12 * dial.unit
                        startY: 5 * dial.unit
                        PathLine { x: 12 * dial.unit; y: 19 * dial.unit }
                    }
                    ShapePath {
                        strokeColor: "transparent"
                        fillColor: dial.ink
                        startX: 8.4 * dial.unit
                        startY: 8.5 * dial.unit
                        PathLine { x: 12 * dial.unit; y: 5 * dial.unit }
                        PathLine { x: 15.6 * dial.unit; y: 8.5 * dial.unit }
                        PathLine { x: 8.4 * dial.unit; y: 8.5 * dial.unit }
                    }
                }
            }
        }
    }
}

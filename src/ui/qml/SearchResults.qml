import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The ranked places under (on narrow screens: above) the search field: the name on the left, its
// country or "Country" muted on the right; the highlighted and the hovered row are lit. A press on
// a row goes there (on press, so the field's loss of focus cannot close the list first).
PanelCard {
    id: results

    // The application's PlaceSearchModel.
    required property PlaceSearchModel search
    required property LanguageModel language
    readonly property var tx: language.texts
    readonly property int rowHeight: 30
    // The list scrolls beyond this height (on phones: what is left above the field).
    property real maxListHeight: 300

    readonly property bool noResults: search !== null && search.noResults

    visible: search !== null && search.open && (list.count > 0 || noResults)
    implicitHeight: (noResults ? rowHeight : Math.min(maxListHeight, list.count * rowHeight)) + 8

    Text {
        objectName: "searchNoResults"
        visible: results.noResults
        anchors.fill: parent
        anchors.margins: 4
        leftPadding: 10
        verticalAlignment: Text.AlignVCenter
        text: results.tx.search_no_results
        color: Theme.mutedText
        font.pixelSize: 13
    }

    ListView {
        id: list
        objectName: "searchList"
        anchors.fill: parent
        anchors.margins: 4
        clip: true
        visible: count > 0
        model: results.search
        currentIndex: results.search ? results.search.highlighted : -1
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: results.tx.search_aria
        ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

        delegate: Rectangle {
            id: row
            required property string name
            required property string sub
            required property bool highlighted
            required property int index

            objectName: "searchRow" + index
            width: ListView.view.width
            height: results.rowHeight
            radius: 6
            color: highlighted || area.containsMouse ? Theme.hoverFill : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: row.sub === "" ? row.name : row.name + ", " + row.sub
            Accessible.selected: row.highlighted

            Text {
                id: subText
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width * 0.45)
                elide: Text.ElideRight
                text: row.sub
                textFormat: Text.PlainText
                color: Theme.mutedText
                font.pixelSize: 11
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: subText.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: row.name
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: results.search.choose(row.index)
            }
        }
    }
}

import QtQuick
import Velkor

// One entry of a drop-down list: a line of text, highlighted under the
// pointer.
Item {
    id: root

    property string text
    signal clicked

    implicitHeight: 40
    implicitWidth: 128

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        radius: 8
        color: area.containsMouse ? "#26ffffff" : "transparent"
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        x: 8
        width: parent.width - 16
        text: root.text
        color: VeskStyle.text
        font.pixelSize: VeskStyle.small
        elide: Text.ElideRight
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
